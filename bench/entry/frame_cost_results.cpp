/*
 * Takes the benchmark output options out of a command line and later joins the JSON result files
 * of several children into the one file that was asked for. TakeResultRequest runs on the
 * arguments first, so that what remains no longer names an output file; MergeResults then writes
 * to a path given by the caller. Both use the error text for more than plain failure, so callers
 * need to read it together with the return value.
 */
#include "frame_cost_results.h"

#include <json/json.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace framecost {

namespace {

constexpr const char* kOutOption = "--benchmark_out=";
constexpr const char* kFormatOption = "--benchmark_out_format=";

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

bool ReadJson(const std::filesystem::path& file, Json::Value* root, std::string* why) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        *why = "missing";
        return false;
    }
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    if (!Json::parseFromStream(builder, in, root, why)) return false;
    // The object test comes first because looking up a key in another kind of JSON value, such as
    // an array, is an error in jsoncpp. A missing key yields null, which is not an array.
    if (!root->isObject() || !(*root)["benchmarks"].isArray()) {
        *why = "no benchmarks array";
        return false;
    }
    return true;
}

}  // namespace

// An empty result means either no request or a refusal; only the error text tells them apart. On a
// refusal the arguments stay as they were.
std::optional<ResultRequest> TakeResultRequest(std::vector<std::string>* arguments, std::string* error) {
    std::optional<ResultRequest> request;
    std::string format = "json";
    std::vector<std::string> kept;
    for (const std::string& argument : *arguments) {
        // The option text ends in "=", so --benchmark_out_format= does not match here. A repeated
        // option replaces the earlier one.
        if (StartsWith(argument, kOutOption)) {
            request = ResultRequest{argument.substr(std::string(kOutOption).size())};
        } else if (StartsWith(argument, kFormatOption)) {
            format = argument.substr(std::string(kFormatOption).size());
        } else {
            kept.push_back(argument);
        }
    }
    if (request && request->file.empty()) {
        *error = std::string(kOutOption) + " refused: an empty file name";
        return std::nullopt;
    }
    if (request && format != "json") {
        *error = std::string(kFormatOption) + format + " refused: the children's results merge as json only";
        return std::nullopt;
    }
    error->clear();
    *arguments = kept;
    return request;
}

bool MergeResults(const std::vector<ChildResult>& children, const std::filesystem::path& out, std::string* error) {
    Json::Value merged(Json::objectValue);
    Json::Value benchmarks(Json::arrayValue);
    error->clear();
    for (const ChildResult& child : children) {
        Json::Value root;
        std::string why;
        // An unreadable child costs only its own results: the note goes into the error text and
        // the merge can still return true.
        if (!ReadJson(child.file, &root, &why)) {
            *error += "frame cost: the result " + child.file.string() + " is left out: " + why + "\n";
            continue;
        }
        // The context comes from the first child that could be read; later ones are dropped.
        if (!merged.isMember("context")) merged["context"] = root["context"];
        for (Json::Value& benchmark : root["benchmarks"]) {
            // The round keeps entries of the same name from different children apart.
            benchmark["frame_cost_round"] = child.round;
            benchmarks.append(benchmark);
        }
    }
    merged["benchmarks"] = benchmarks;
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "  ";
    std::unique_ptr<Json::StreamWriter>(writer.newStreamWriter())->write(merged, &file);
    file << '\n';
    // A failed open leaves the stream in a failed state through the writes, so it shows up here as
    // well.
    if (!file) {
        *error += "frame cost: cannot write " + out.string() + "\n";
        return false;
    }
    return true;
}

}  // namespace framecost
