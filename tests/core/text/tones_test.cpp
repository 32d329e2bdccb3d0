/*
 * Checks the tone and message helpers against recording fakes. A RecordingToneDevice made inside
 * each case records every tone that PlaySignal or Tone asks for as a (frequency Hz, duration ms)
 * pair. A RecordingPresenter records every message shown, with its kind. Signals are compared as
 * whole sequences, setSoundEnabled is shown to gate PlaySignal, and Tone's range checks are pinned
 * to their exact error texts and to the order they run in. The dialog helpers must show one entry
 * and sound only what their signal holds.
 */
#include "core/text/dialogs.h"
#include "core/text/errors.h"
#include "core/text/tones.h"
#include "support/recorders.h"

#include <gtest/gtest.h>

using namespace korekta;
using namespace korekta::text;
using Tones = std::vector<test::RecordingToneDevice::ToneCall>;

namespace {

// Builds the 20-step sweeps that signals 6 and 7 expect, each step lasting 35 ms. sweepTones(200,
// 20) runs 200, 220, …, 580 Hz, and sweepTones(580, -20) runs the same steps back down to 200 Hz.
Tones sweepTones(int fromHz, int stepHz) {
    Tones out;
    for (int i = 0; i < 20; ++i) {
        // The cast fits ToneCall's 16-bit frequency. Both sweeps stay positive, since 580 - 19*20
        // = 200.
        out.push_back({static_cast<std::uint16_t>(fromHz + i * stepHz), 35});
    }
    return out;
}

// Takes the first list by value so it can append to it and return it, which lets either side be a
// braced list or a sweep.
Tones concat(Tones a, const Tones& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(Tones, SignalsSoundTheirSequences) {
    // Signal 5 is this four-tone round played twice, eight tones in all.
    const Tones round5 = {{800, 90}, {250, 30}, {55, 60}, {1600, 70}};
    const struct {
        std::uint8_t signal;
        Tones tones;
    } cases[] = {
        {0, {{55, 200}}},
        {1, {{2456, 185}, {1081, 19}, {975, 74}, {2319, 88}}},
        {2, {{600, 102}, {1100, 185}, {800, 88}, {800, 5}}},
        {3, {{300, 74}, {1800, 33}, {462, 46}, {600, 5}}},
        {4, {{300, 150}, {1800, 80}, {600, 100}}},
        {5, concat(round5, round5)},
        {6, concat({{55, 300}}, sweepTones(200, 20))},
        {7, concat(sweepTones(580, -20), {{55, 300}})},
        {8, {}},
        {9, {}},
        {255, {}},
    };
    // A fresh device per case keeps one signal's tones out of the next. Signals 8, 9 and 255 must
    // sound nothing, and they must not throw, because a throw would fail the loop.
    for (const auto& c : cases) {
        test::RecordingToneDevice device;
        PlaySignal(c.signal);
        EXPECT_EQ(device.tones, c.tones) << "signal " << int(c.signal);
    }
}

TEST(Tones, SoundSwitchSilencesSignals) {
    test::RecordingToneDevice device;
    ASSERT_TRUE(soundEnabled());
    setSoundEnabled(false);
    PlaySignal(0);
    setSoundEnabled(true);
    // Checked after re-enabling, so a silenced signal leaves nothing queued to play later.
    EXPECT_TRUE(device.tones.empty());
    PlaySignal(0);
    EXPECT_EQ(device.tones.size(), 1u);
}

TEST(Tones, ToneChecksItsArgumentsInOrder) {
    // 37 Hz is the lower bound named in the error texts below.
    EXPECT_EQ(lowestToneFrequency(), 37); // this platform counts as the NT family
    const struct {
        std::uint16_t frequency;
        std::int32_t duration;
        const char* error; // nullptr: accepted
    } cases[] = {
        {440, -2, "Tones: MSecs < -1"},
        {36, -2, "Tones: MSecs < -1"}, // the duration is checked before the frequency
        {36, 100, "Tones: Freq < 37"},
        {0, 100, "Tones: Freq < 37"},
        {20001, 10, "Tones: Freq > 20000"},
        {65535, 10, "Tones: Freq > 20000"},
        {37, 10, nullptr},
        {20000, 10, nullptr},
        {440, -1, nullptr},
        {440, 0, nullptr},
    };
    for (const auto& c : cases) {
        test::RecordingToneDevice device;
        if (c.error == nullptr) {
            // An accepted call records exactly one tone, with its arguments unchanged.
            EXPECT_NO_THROW(Tone(c.frequency, c.duration));
            EXPECT_EQ(device.tones, Tones({{c.frequency, c.duration}}));
            continue;
        }
        try {
            Tone(c.frequency, c.duration);
            ADD_FAILURE() << "no error for " << c.frequency << " Hz, " << c.duration << " ms";
        } catch (const RangeError& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.error));
        }
        // A rejected call sounds nothing, because the check runs before any tone reaches the
        // device.
        EXPECT_TRUE(device.tones.empty());
    }
}

TEST(Dialogs, ShowMessageIf) {
    // With a false condition the call returns false, shows nothing and sounds nothing, whatever
    // the signal.
    for (std::uint8_t signal : {0, 3, 8, 9}) {
        test::RecordingPresenter presenter;
        test::RecordingToneDevice device;
        EXPECT_FALSE(ShowMessageIf(false, QStringLiteral("nic"), signal, TMsgDlgType::mtInformation));
        EXPECT_TRUE(presenter.entries.empty());
        EXPECT_TRUE(device.tones.empty());
    }
    {
        test::RecordingPresenter presenter;
        test::RecordingToneDevice device;
        // Signal 8 has no tones, so the message is shown, the call returns true and the device
        // stays empty.
        EXPECT_TRUE(ShowMessageIf(true, QStringLiteral("Uwaga"), 8, TMsgDlgType::mtInformation));
        EXPECT_TRUE(device.tones.empty());
        ASSERT_EQ(presenter.entries.size(), 1u);
        EXPECT_EQ(presenter.entries[0].kind, MessageKind::Information);
        EXPECT_EQ(presenter.entries[0].text, QStringLiteral("Uwaga"));
    }
    {
        test::RecordingPresenter presenter;
        test::RecordingToneDevice device;
        // Signal 0 sounds its single 55 Hz, 200 ms tone, and mtError is shown as
        // MessageKind::Error.
        EXPECT_TRUE(ShowMessageIf(true, QStringLiteral("Błąd"), 0, TMsgDlgType::mtError));
        EXPECT_EQ(device.tones, Tones({{55, 200}}));
        ASSERT_EQ(presenter.entries.size(), 1u);
        EXPECT_EQ(presenter.entries[0].kind, MessageKind::Error);
    }
}

TEST(Dialogs, ShowInfoAndPlainMessage) {
    test::RecordingPresenter presenter;
    test::RecordingToneDevice device;
    // Text reaches the presenter as given, "\r\n" included, and neither helper sounds a tone.
    ShowInfo(QStringLiteral("a\r\nb"));
    ShowPlainMessage(QStringLiteral("Brak pliku x na dysku !"));
    const std::vector<test::RecordingPresenter::Entry> expected = {
        {MessageKind::Information, QStringLiteral("a\r\nb")},
        {MessageKind::Plain, QStringLiteral("Brak pliku x na dysku !")},
    };
    EXPECT_EQ(presenter.entries, expected);
    EXPECT_TRUE(device.tones.empty());
}
