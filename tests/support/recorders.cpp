#include "support/recorders.h"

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

} // namespace korekta::test
