#include "support/recorders.h"

#include "util/probes.h"
#include "util/tones.h"

namespace korekta::test {

RecordingPresenter::RecordingPresenter() : previous_(util::installPresenter(this)) {}
RecordingPresenter::~RecordingPresenter() {
    util::installPresenter(previous_);
}

RecordingToneDevice::RecordingToneDevice() : previous_(util::installToneDevice(this)) {}
RecordingToneDevice::~RecordingToneDevice() {
    util::installToneDevice(previous_);
}

InstantTicks::InstantTicks(std::uint32_t start) : now_(start), previous_(util::installTickSource(this)) {}
InstantTicks::~InstantTicks() { util::installTickSource(previous_); }

} // namespace korekta::test
