// The keyboard's sources: terminal bytes and their cursor sequences, piped input with its end
// read as Esc, and scripted keys at machine times.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/console/terminal_decoder.h"
#include "platform/machine/clock.h"

namespace {

std::vector<uint8_t> Decode(const std::string& bytes, bool flush) {
    ZSS_TerminalDecoder decoder;
    std::vector<uint8_t> out;
    uint8_t keys[3];
    for (char c : bytes) {
        uint32_t n = ZSS_DecodeTerminalByte(decoder, static_cast<uint8_t>(c), keys);
        out.insert(out.end(), keys, keys + n);
    }
    if (flush) {
        uint32_t n = ZSS_FlushTerminalDecoder(decoder, keys);
        out.insert(out.end(), keys, keys + n);
    }
    return out;
}

TEST(TerminalDecoder, CursorSequencesBecomeZeroAndScanCode) {
    struct Case {
        std::string Bytes;
        std::vector<uint8_t> Keys;
    };
    // 0 and ZSS_SCAN_OTHER: one key that no program gives a meaning to.
    const Case cases[] = {
        {"\x1b[A\x1b[D\x1b[C\x1b[B", {0, 72, 0, 75, 0, 77, 0, 80}},
        {"\x1bOA\x1bOB", {0, 72, 0, 80}},             // application cursor mode
        {"\x1b[1;5C\x1b[1;2A\x1bO5D", {0, 0, 0, 0, 0, 0}},  // Ctrl, Shift: not cursor keys
        {"a\x1b[2~b\x1bOPc", {'a', 0, 0, 'b', 0, 0, 'c'}},  // other sequences: one key each
        {"\x1b", {27}},                               // a lone Esc, once nothing follows
        {"\x1b\x1b[A", {27, 0, 72}},                   // two Esc presses read together
        {"\x1b\x1b", {27, 27}},
        {"\x1bx\x1b+", {0, 0, 0, 0}},                  // Alt+x, Alt++: neither Esc nor x
        {"\x1b[", {0, 0}},                            // Alt+[ once nothing follows
        {"+-\r\x7f", {'+', '-', 13, 8}},
        {std::string("\x1b[\x03", 3), {0, 0, 3}},    // a control byte ends a broken sequence
        {"\x1b[1\x1b[B", {0, 0, 0, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Bytes));
        EXPECT_EQ(Decode(c.Bytes, true), c.Keys);
    }
    EXPECT_TRUE(Decode("\x1b", false).empty());  // waits for what may follow
    EXPECT_TRUE(Decode("\x1b[1;5", false).empty());
}

class KeyboardTest : public ::testing::Test {
protected:
    void TearDown() override { ZSS_KeyboardStop(); }
    // The keys waiting, at most `limit` of them: after the end of input Esc never stops.
    static std::vector<uint8_t> ReadAll(std::size_t limit = 64) {
        std::vector<uint8_t> keys;
        while (keys.size() < limit && ZSS_KeyPressed()) keys.push_back(ZSS_ReadKey());
        return keys;
    }
    // However many keys a program reads or discards after the end, an Esc is still waiting.
    static void ExpectEscForEver() {
        EXPECT_EQ(ReadAll(), std::vector<uint8_t>(64, 27));
        EXPECT_TRUE(ZSS_KeyPressed());
        EXPECT_EQ(ZSS_ReadKey(), 27);
    }
};

TEST_F(KeyboardTest, PipedBytesAreTheKeysAndAfterTheEndEscForEver) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ZSS_KeyboardStartStream(fds[0]);
    EXPECT_FALSE(ZSS_KeyPressed());  // nothing written yet: no key, no waiting
    // No terminal decoding: an Esc byte is Esc whatever follows it.
    const char bytes[] = {'m', '+', 0, 72, '\x1b', '[', 'A', '\x1b', 'x'};
    ASSERT_EQ(write(fds[1], bytes, sizeof bytes), static_cast<ssize_t>(sizeof bytes));
    close(fds[1]);
    EXPECT_EQ(ReadAll(sizeof bytes), (std::vector<uint8_t>{'m', '+', 0, 72, 27, '[', 'A', 27, 'x'}));
    ExpectEscForEver();
    close(fds[0]);
}

TEST_F(KeyboardTest, EmptyInputReadsAsEscForEver) {
    int fd = open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    ZSS_KeyboardStartStream(fd);
    EXPECT_EQ(ZSS_ReadKey(), 27);
    ExpectEscForEver();
    close(fd);
}

// A pseudo-terminal: `slave` is the program's terminal, `master` the user's side.
static void OpenTerminal(int& master, int& slave) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
}

TEST_F(KeyboardTest, TerminalHangUpReadsAsEscForEver) {
    int master = -1, slave = -1;
    ASSERT_NO_FATAL_FAILURE(OpenTerminal(master, slave));
    ZSS_KeyboardStartTerminal(slave);
    ASSERT_EQ(write(master, "x", 1), 1);
    tcdrain(master);
    EXPECT_EQ(ZSS_ReadKey(), 'x');
    close(master);
    ExpectEscForEver();
    ZSS_KeyboardStop();
    close(slave);
}

TEST_F(KeyboardTest, TerminalIsRawForTheRunAndRestoredAfter) {
    int master = -1, slave = -1;
    ASSERT_NO_FATAL_FAILURE(OpenTerminal(master, slave));
    termios before{};
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    ASSERT_TRUE(before.c_lflag & ICANON);

    ZSS_KeyboardStartTerminal(slave);
    termios during{};
    ASSERT_EQ(tcgetattr(slave, &during), 0);
    EXPECT_FALSE(during.c_lflag & (ICANON | ECHO));
    EXPECT_TRUE(during.c_lflag & ISIG);    // Ctrl-C still interrupts
    EXPECT_TRUE(during.c_oflag & OPOST);   // lines still end properly

    EXPECT_FALSE(ZSS_KeyPressed());
    const char typed[] = "q\x1b[A\x1b[D";
    ASSERT_EQ(write(master, typed, sizeof typed - 1), static_cast<ssize_t>(sizeof typed - 1));
    tcdrain(master);
    std::vector<uint8_t> keys;
    for (int i = 0; i < 5; ++i) keys.push_back(ZSS_ReadKey());
    EXPECT_EQ(keys, (std::vector<uint8_t>{'q', 0, 72, 0, 75}));
    ASSERT_EQ(write(master, "\x1b", 1), 1);
    EXPECT_EQ(ZSS_ReadKey(), 27);  // the Esc key itself, once no sequence follows
    // Alt+x and Ctrl+Right: one key each, neither Esc nor a cursor key.
    ASSERT_EQ(write(master, "\x1bx\x1b[1;5C", 8), 8);
    tcdrain(master);
    keys.clear();
    for (int i = 0; i < 4; ++i) keys.push_back(ZSS_ReadKey());
    EXPECT_EQ(keys, (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_FALSE(ZSS_KeyPressed());

    ZSS_KeyboardStop();
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    close(slave);
    close(master);
}

TEST_F(KeyboardTest, ScriptedKeysArriveAtTheirMachineTimes) {
    std::vector<ZSS_ScriptedKey> keys;
    ASSERT_TRUE(ZSS_ParseKeyScript("1:+ 2.5:right 2.5:x 4:esc", keys));
    machine::SelectMode(machine::ClockMode::Stepped);
    machine::Start();
    ZSS_KeyboardStartScript(keys);
    const uint64_t S = 1000000000;

    machine::WaitUntil(S - 1);
    EXPECT_FALSE(ZSS_KeyPressed());
    machine::WaitUntil(S);
    EXPECT_EQ(ReadAll(), (std::vector<uint8_t>{'+'}));
    machine::WaitUntil(3 * S);
    EXPECT_EQ(ReadAll(), (std::vector<uint8_t>{0, 77, 'x'}));
    machine::WaitUntil(4 * S);
    EXPECT_EQ(ReadAll(), (std::vector<uint8_t>{27}));
    EXPECT_EQ(ZSS_ReadKey(), 27);  // the script is spent: no waiting for ever
    ZSS_KeyboardStop();
    machine::Stop();
}

TEST_F(KeyboardTest, EnvironmentScriptReplacesStandardInput) {
    setenv("ZSS_KEYS", "0:a 0:left", 1);
    ZSS_KeyboardStart();  // no machine running: due keys come at once
    EXPECT_EQ(ReadAll(), (std::vector<uint8_t>{'a', 0, 75}));
    setenv("ZSS_KEYS", "0:a 1:bogus", 1);
    testing::internal::CaptureStderr();
    ZSS_KeyboardStart();
    std::string notice = testing::internal::GetCapturedStderr();
    EXPECT_NE(notice.find("ZSS_KEYS"), std::string::npos);
    EXPECT_EQ(ReadAll(), (std::vector<uint8_t>{27}));  // a script that cannot be read ends the run
    unsetenv("ZSS_KEYS");
}

}  // namespace
