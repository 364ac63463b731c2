// Sweeps that leave the calling core's caches as other work would have left them: a write to
// every line of a buffer (data caches, data TLB) and a run through a chain of jumps, one in every
// line of many code pages (instruction cache, micro-op cache, instruction TLB, branch targets).
// They let the recording device's frames show what the engine's code costs when something else
// ran on the thread in between, as a GL driver's own work does on GL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d9/d3d9_backend.h"

namespace framecost {

class DataSweep {
public:
    explicit DataSweep(size_t bytes) : m_Bytes(bytes) {}
    void Run();

private:
    std::vector<uint8_t> m_Bytes;
};

class CodeSweep {
public:
    // Executable pages of 4 KiB each (no huge pages, so that every page takes a TLB entry); Run
    // does nothing when they cannot be made.
    explicit CodeSweep(size_t bytes);
    ~CodeSweep();
    CodeSweep(const CodeSweep&) = delete;
    CodeSweep& operator=(const CodeSweep&) = delete;

    bool Ready() const { return m_Code != nullptr; }
    void Run() const;

private:
    void* m_Code = nullptr;
    size_t m_Size = 0;
};

// The thread CPU time the sweeping back end's sweeps took so far, to be left out of measured spans.
double DrawSweepSeconds();

// A recording back end that, after each draw, clear, copy and present, sweeps `bytes` of data and
// `bytes` of code, as a driver's own work per call on the calling thread would.
std::unique_ptr<d3d9::Backend> MakeSweepingRecordingBackend(size_t bytes);

}  // namespace framecost
