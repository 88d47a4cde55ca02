// The loader list, the generic loading routine's reference rules, and freeing.
#include <cstring>

#include "core/engine.h"
#include "module_fixtures.h"

using LoaderList = ModuleTest;

// The fixture's SetUp has already registered the loaders once, so the count of 1 also shows that a
// repeated registration adds no second entry. List is indexed from 1: the loader sits in List[1].
TEST_F(LoaderList, RegistrationWritesBannerAndCount) {
    std::string out;
    ZSS_ConsoleCapture(&out);
    EXPECT_TRUE(ZSS_RegisterLoaders());
    EXPECT_EQ(out, "LDR_INIT: FastTracker 2 .XM loader 1.1.11\nLDR_INIT: 1 Module Loader(s) Initialized\n");
    EXPECT_EQ(ZSS_Loaders().Count, 1u);
    EXPECT_EQ(ZSS_Loaders().List[1], &ZSS_Loaders().Xm);
    EXPECT_TRUE(ZSS_Loaders().Ready);
}

// With Ready cleared both calls refuse without printing, and the refused free leaves Module
// pointing at the loaded song. Ready goes back to true at the end because TearDown frees Module
// through the same list.
TEST_F(LoaderList, WithoutLoadersNothingLoadsOrFrees) {
    ASSERT_TRUE(Load(XmWrite(SmallSong())));
    ZSS_Loaders().Ready = false;
    ZSS_Module* other = nullptr;
    std::vector<uint8_t> image = XmWrite(SmallSong());
    EXPECT_FALSE(ZSS_LoadModuleFromMemory(image.data(), image.size(), other));
    EXPECT_FALSE(ZSS_FreeModule(Module));
    EXPECT_NE(Module, nullptr);
    EXPECT_EQ(Output, "");
    ZSS_Loaders().Ready = true;
}

TEST_F(LoaderList, LoadedReferenceIsNeverOverwritten) {
    XmSong first = SmallSong();
    first.Name = "first";
    XmSong second = SmallSong();
    second.Name = "second";
    ASSERT_TRUE(Load(XmWrite(first)));
    ZSS_Module* kept = Module;
    EXPECT_FALSE(Load(XmWrite(second)));
    EXPECT_EQ(Module, kept);
    // The stored name is padded with NULs to 20 characters, so the comparison takes just its first
    // five.
    EXPECT_EQ(std::string(Module->Name.View().substr(0, 5)), "first");

    ASSERT_TRUE(ZSS_FreeModule(Module));
    ASSERT_TRUE(Load(XmWrite(second)));
    EXPECT_EQ(std::string(Module->Name.View().substr(0, 6)), "second");
}

// A record with the freed mark does not count as loaded: the load goes ahead, finds no loader for
// 400 zero bytes and nulls the reference. The record lives on the stack, so it must not still be
// in Module when TearDown runs.
TEST_F(LoaderList, UnidentifiedImageClearsAFreedReference) {
    ZSS_Module freed{};
    std::memcpy(freed.Mark, ZSS_FREED_MARK, 4);
    Module = &freed;
    std::vector<uint8_t> image(400, 0);
    EXPECT_FALSE(Load(image));
    EXPECT_EQ(Module, nullptr);
    Module = &freed;
    EXPECT_FALSE(ZSS_LoadModuleFromMemory(nullptr, 0, Module));
    EXPECT_EQ(Module, nullptr);
    EXPECT_EQ(Output, "");
}

TEST_F(LoaderList, FreeingMarksReleasesAndClears) {
    ASSERT_TRUE(Load(XmWrite(SmallSong())));
    EXPECT_TRUE(ZSS_IsModule(Module));
    EXPECT_EQ(Module->UseFlags, 0);
    EXPECT_TRUE(ZSS_FreeModule(Module));
    EXPECT_EQ(Module, nullptr);
    EXPECT_EQ(Output, "LDR_INIT: Deallocating module memory... DONE.\n");

    // Module is null by now. Neither a null reference nor a record without the module mark gets as
    // far as the message, and the unmarked record stays in its reference.
    Output.clear();
    EXPECT_FALSE(ZSS_FreeModule(Module));
    ZSS_Module unmarked{};
    ZSS_Module* ref = &unmarked;
    EXPECT_FALSE(ZSS_FreeModule(ref));
    EXPECT_EQ(ref, &unmarked);
    EXPECT_EQ(Output, "");
}

// The first half of the message is printed before the check of UseFlags, and a refusal adds no
// line end. The text of the later, successful free therefore follows on the same line.
TEST_F(LoaderList, FreeingWhilePlayingLeavesTheLineOpen) {
    ASSERT_TRUE(Load(XmWrite(SmallSong())));
    Module->UseFlags = ZSS_MOD_PLAYING;
    EXPECT_FALSE(ZSS_FreeModule(Module));
    ASSERT_NE(Module, nullptr);
    EXPECT_TRUE(ZSS_IsModule(Module));
    EXPECT_EQ(Output, "LDR_INIT: Deallocating module memory... ");

    Module->UseFlags = 0;
    EXPECT_TRUE(ZSS_FreeModule(Module));
    EXPECT_EQ(Output, "LDR_INIT: Deallocating module memory... LDR_INIT: Deallocating module memory... DONE.\n");
}

TEST_F(LoaderList, ImageMayBeReleasedAfterLoading) {
    auto* image = new std::vector<uint8_t>(XmWrite(SmallSong()));
    ASSERT_TRUE(Load(*image));
    delete image;  // ASan reports any reference into it
    // Data[7] is the last of the eight points, 70, and 49 is the note that opens pattern 0, so
    // both sample and pattern data are read after the image is gone.
    ZSS_Sample* s = Module->Instruments[0]->Samples[0];
    EXPECT_EQ(s->Data[7], 70);
    EXPECT_EQ(Module->Patterns[0]->Data[0], 49);
}
