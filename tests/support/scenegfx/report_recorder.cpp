/*
 * Collects failure reports through an observer function into a list that the recorder's methods
 * read.
 */
#include "support/scenegfx/report_recorder.h"

#include <algorithm>

#include "scenegfx/ka_report_error.h"

namespace testsupport {
namespace {
// The observer takes no context pointer, so the list lives outside the object. Recorders share it:
// creating or destroying one empties it for all.
std::vector<std::pair<int32_t, int32_t>> g_reports;
void Record(int32_t severity, int32_t code) { g_reports.emplace_back(severity, code); }
}  // namespace

ReportRecorder::ReportRecorder() {
    g_reports.clear();
    KaSetReportErrorObserver(&Record);
}

ReportRecorder::~ReportRecorder() {
    KaSetReportErrorObserver(nullptr);
    g_reports.clear();
}

const std::vector<std::pair<int32_t, int32_t>>& ReportRecorder::Reports() const { return g_reports; }

bool ReportRecorder::Has(int32_t severity, int32_t code) const {
    return std::find(g_reports.begin(), g_reports.end(), std::make_pair(severity, code)) != g_reports.end();
}

void ReportRecorder::Clear() { g_reports.clear(); }

}  // namespace testsupport
