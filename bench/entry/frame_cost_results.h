// The result file a frame-cost run was asked for (--benchmark_out): every case runs in a child of
// its own, so each child writes a file of its own and the parent merges them into the one asked
// for, every round of every case in the order they ran.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace framecost {

struct ResultRequest {
    std::filesystem::path file;
};

// Takes --benchmark_out=FILE and --benchmark_out_format=FORMAT out of the arguments. Only JSON can
// be merged: another format (or an empty file name) is refused with a message in *error.
std::optional<ResultRequest> TakeResultRequest(std::vector<std::string>* arguments, std::string* error);

// One child's result: its file and the round it ran in (0 first).
struct ChildResult {
    std::filesystem::path file;
    int round = 0;
};

// The first readable child's context, and every child's benchmarks, each marked with its round
// ("frame_cost_round"). A child whose file is missing or unreadable is named in *error and left
// out; false when nothing could be written.
bool MergeResults(const std::vector<ChildResult>& children, const std::filesystem::path& out, std::string* error);

}  // namespace framecost
