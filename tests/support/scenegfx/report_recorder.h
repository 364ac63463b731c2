// Records the scene graphics layer's failure reports for the lifetime of the object.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace testsupport {

class ReportRecorder {
public:
    ReportRecorder();
    ~ReportRecorder();
    ReportRecorder(const ReportRecorder&) = delete;
    ReportRecorder& operator=(const ReportRecorder&) = delete;

    // (severity, code) of every report, in order.
    const std::vector<std::pair<int32_t, int32_t>>& Reports() const;
    bool Has(int32_t severity, int32_t code) const;
    void Clear();
};

}  // namespace testsupport
