/*
 * Builds small songs, writes them as XM files and runs zssrender on them as a child process. A
 * test takes a directory from RenderTestDirectory, fills it with WriteSong and hands it to
 * RunZssrender, so that relative paths in the arguments resolve there.
 */
#include "tests/render/render_fixture.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include "tests/support/child_process.h"

XmSong RenderTestSong(unsigned patterns, unsigned rows, unsigned channels) {
    XmSong song;
    song.Name = "render test";
    song.Channels = static_cast<uint16_t>(channels);
    for (unsigned p = 0; p < patterns; ++p) {
        song.Patterns.push_back(XmEmptyPattern(static_cast<uint16_t>(rows), static_cast<uint16_t>(channels)));
        // Order p plays pattern p; the one-byte cast limits this to patterns 0 to 255.
        song.Orders.push_back(static_cast<uint8_t>(p));
    }
    XmInstrument instrument = XmSquareInstrument(64, 64, 100);
    instrument.Name = "square";
    song.Instruments.push_back(instrument);
    return song;
}

std::string RenderTestDirectory() { return TestDirectory("zss-render-"); }

std::string WriteSong(const XmSong& song, const std::string& path) { return WriteBytes(path, XmWrite(song)); }

RenderRun RunZssrender(const std::string& arguments, const std::string& workDirectory) {
    ChildCommand command;
    command.Arguments = {ZSSRENDER};
    for (const std::string& word : Words(arguments)) command.Arguments.push_back(word);
    command.Directory = workDirectory;
    // Both streams become files beside the test's modules, so no module there may be called stdout
    // or stderr.
    command.OutPath = workDirectory + "/stdout";
    command.ErrPath = workDirectory + "/stderr";
    const ProgramRun run = RunProgram(command);
    return {run.End.Code, run.Out, run.Err};
}
