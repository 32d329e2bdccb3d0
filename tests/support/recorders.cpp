/*
 * Each recorder installs itself as the process-wide presenter, tone device or tick source in its
 * constructor and restores the one it replaced in its destructor. Recorders of the same kind
 * therefore nest, and must be destroyed in the reverse order of their creation.
 */
#include "support/recorders.h"

#include "core/probes/probes.h"
#include "core/text/tones.h"

namespace korekta::test {

RecordingPresenter::RecordingPresenter() : previous_(text::installPresenter(this)) {}
RecordingPresenter::~RecordingPresenter() {
    text::installPresenter(previous_);
}

RecordingToneDevice::RecordingToneDevice() : previous_(text::installToneDevice(this)) {}
RecordingToneDevice::~RecordingToneDevice() {
    text::installToneDevice(previous_);
}

InstantTicks::InstantTicks(std::uint32_t start) : now_(start), previous_(probes::installTickSource(this)) {}
InstantTicks::~InstantTicks() {
    probes::installTickSource(previous_);
}

} // namespace korekta::test
