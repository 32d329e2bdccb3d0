// Sockets, processes, ticks, names and tones through the platform layer, the
// same cases on both systems.

#include "platform/code_page.h"
#include "platform/network.h"
#include "platform/processes.h"
#include "platform/tcp_socket.h"
#include "platform/ticks.h"
#include "platform/tone_device.h"
#include "platform_test_support.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#endif

using namespace korekta::platform;

namespace {

constexpr Ipv4 kLoopback = 0x7F000001;

} // namespace

// Follows one socket through its whole life: a refused connect, a read that times out, data in
// both directions, an orderly close by the peer, a read after close, and then name resolution.
TEST(PlatformSockets, ConnectReadWriteAndTheirErrors) {
    int error = 0;
    // Nothing listens on port 1.
    EXPECT_FALSE(TcpSocket::connect(kLoopback, 1, 5000, error));
    EXPECT_EQ(error, sockerr::kConnectionRefused);
    EXPECT_EQ(socketErrorText(error), "Connection refused.");

    korekta::test::Listener listener;
    // The connect is made before `accept()`; the listener only has to be listening, and the
    // pending connection is taken up afterwards.
    auto socket = TcpSocket::connect(kLoopback, listener.port(), 5000, error);
    ASSERT_TRUE(socket) << error;
    listener.accept();
    EXPECT_EQ(socket->peerAddress(), kLoopback);
    EXPECT_EQ(ipv4Text(socket->peerAddress()), "127.0.0.1");

    char buffer[64];
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(socket->read(buffer, sizeof buffer, 200, error), -1);
    EXPECT_EQ(error, sockerr::kTimedOut);
    // The 200 ms timeout is checked against 150 ms to leave room for clock granularity.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(150));
    EXPECT_FALSE(socket->peerHasClosed());

    listener.send("hello");
    EXPECT_TRUE(socket->waitReadable(5000));
    EXPECT_EQ(socket->read(buffer, sizeof buffer, 5000, error), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(socket->write("abc", 3, 5000, error), 3);
    EXPECT_EQ(listener.receive(16), "abc");

    listener.closePeer();
    // The read returns 0 for an orderly close, -1 for an error, and a byte count for data;
    // `peerHasClosed` must agree with the 0.
    EXPECT_EQ(socket->read(buffer, sizeof buffer, 5000, error), 0); // closed in order
    EXPECT_TRUE(socket->peerHasClosed());
    socket->close();
    // The object still answers calls after `close()`, reporting `kNotSocket` instead of reading.
    EXPECT_EQ(socket->read(buffer, sizeof buffer, 10, error), -1);
    EXPECT_EQ(error, sockerr::kNotSocket);

    EXPECT_EQ(resolveIpv4("10.1.2.3", error), std::optional<Ipv4>(0x0A010203));
    EXPECT_FALSE(resolveIpv4("", error));
    EXPECT_EQ(error, sockerr::kHostNotFound);
}

TEST(PlatformSystem, OwnProcessIsListed) {
    bool found = false;
    forEachRunningExecutable([&found](const RunningExecutable& e) {
        std::string name = e.name;
        // Names are compared in lower case, so case differences between systems do not matter.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        found = name.starts_with("test_platform");
        // Returning false ends the walk at the first match; without it, later entries would set
        // `found` back to false.
        return !found;
    });
    EXPECT_TRUE(found);
}

TEST(PlatformSystem, TicksAndTones) {
    TickSource& ticks = systemTicks();
    const std::uint32_t start = ticks.now();
    ticks.sleep(100);
    // The counter moves in steps of the system's clock tick (10 to 16 ms).
    const std::uint32_t elapsed = ticks.now() - start; // modulo 2^32
    // The lower bound is 70 rather than 100 to allow for the coarse tick steps; 5000 only catches
    // a stuck or runaway counter.
    EXPECT_GE(elapsed, 70u);
    EXPECT_LT(elapsed, 5000u);
    const auto device = makeSystemToneDevice();
    ASSERT_TRUE(device);
    device->sound(440, 0); // nothing to sound: returns at once
}

TEST(PlatformSystem, HostNameAndAddresses) {
    const auto host = hostName();
    ASSERT_TRUE(host);
    EXPECT_FALSE(host->empty());
    // "localhost" must resolve to at least one address, the first in 127.x; names under the
    // reserved ".invalid" domain never resolve, so that call gives an empty optional.
    const auto local = ipv4Addresses("localhost");
    ASSERT_TRUE(local);
    ASSERT_FALSE(local->empty());
    EXPECT_TRUE(local->front().starts_with("127.")) << local->front();
    EXPECT_FALSE(ipv4Addresses("no-such-host.invalid"));
}

#if defined(_WIN32)
// The code page tables against the system's own Windows-1250 conversion.
TEST(PlatformSystem, CodePageTablesMatchTheSystem) {
    // Windows converts each byte on its own with `MB_ERR_INVALID_CHARS`, so a byte it cannot map
    // fails the ASSERT instead of becoming a replacement character; the table must yield the same
    // single UTF-16 unit.
    for (int byte = 0; byte < 256; ++byte) {
        if (byte == 0x81 || byte == 0x83 || byte == 0x88 || byte == 0x90 || byte == 0x98) {
            continue; // undefined in the code page
        }
        const char b = char(byte);
        wchar_t system = 0;
        ASSERT_EQ(::MultiByteToWideChar(1250, MB_ERR_INVALID_CHARS, &b, 1, &system, 1), 1) << byte;
        EXPECT_EQ(codepage::toUtf16(std::string(1, b)), std::u16string(1, char16_t(system))) << byte;
    }
}
#endif
