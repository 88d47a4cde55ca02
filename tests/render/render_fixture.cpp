#include "tests/render/render_fixture.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

XmSong RenderTestSong(unsigned patterns, unsigned rows, unsigned channels) {
    XmSong song;
    song.Name = "render test";
    song.Channels = static_cast<uint16_t>(channels);
    for (unsigned p = 0; p < patterns; ++p) {
        song.Patterns.push_back(XmEmptyPattern(static_cast<uint16_t>(rows), static_cast<uint16_t>(channels)));
        song.Orders.push_back(static_cast<uint8_t>(p));
    }
    XmInstrument instrument;
    instrument.Name = "square";
    XmSample sample;
    for (int i = 0; i < 64; ++i) sample.Values.push_back(i < 32 ? 100 : -100);
    sample.Loop = XmLoop::Forward;
    sample.LoopStart = 0;
    sample.LoopLength = 64;
    instrument.Samples.push_back(sample);
    song.Instruments.push_back(instrument);
    return song;
}

std::string RenderTestDirectory() { return TestDirectory("zss-render-"); }

std::string WriteSong(const XmSong& song, const std::string& path) {
    std::vector<uint8_t> image = XmWrite(song);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                static_cast<std::streamsize>(image.size()));
    return path;
}

RenderRun RunZssrender(const std::string& arguments, const std::string& workDirectory) {
    std::string out = workDirectory + "/stdout", err = workDirectory + "/stderr";
    std::string command = "cd '" + workDirectory + "' && '" ZSSRENDER_PATH "' " + arguments + " >'" + out +
                          "' 2>'" + err + "' </dev/null";
    int status = std::system(command.c_str());
    RenderRun run;
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Out = ReadFile(out);
    run.Err = ReadFile(err);
    return run;
}
