/*
 * Tests load sprite sets from a temporary folder mounted into PhysFS, checking which image files
 * become sprites, how lookups by lower-case name fall back to the shared placeholder, and how the
 * folder's animation script becomes chains of frames. The SpriteSetDir fixture initialises PhysFS
 * and mounts the folder before each test, then deinitialises it afterwards, so each spriteset_load
 * sees only the files that test wrote. The play helper drives anim_cursor_set and anim_cursor_step
 * to turn a frame chain into the image names shown per tick, which several tests compare against
 * expected sequences. A last test loads the shipped cursor set from the build output.
 */
#include <gtest/gtest.h>

#include <physfs.h>

#include <string>
#include <vector>

#include "engine/media/sound.h"
#include "engine/media/sprite.h"
#include "media_fixture.h"
#include "vektest.h"

namespace {

// A sprite-set folder on disk, mounted as "gamefs/graphics/t".
class SpriteSetDir : public ::testing::Test {
protected:
    // The mount point pairs with the "graphics/t" name the tests pass to spriteset_load; a test
    // loading another name, such as "graphics/none", finds no files there.
    void SetUp() override {
        ASSERT_NE(PHYSFS_init(nullptr), 0);
        ASSERT_NE(PHYSFS_mount(dir.path().c_str(), "gamefs/graphics/t", 1), 0);
    }
    // Deinitialising after each test drops the mount, so the next SetUp starts from a fresh PhysFS
    // state and no test sees another's files.
    void TearDown() override { PHYSFS_deinit(); }

    // Writes a w by h PNG of one colour into the folder; tests tell which file a sprite came from
    // by its first pixel, so each file gets a distinct colour.
    void image(const std::string &file, uint32_t colour, int w = 2, int h = 2) {
        const std::vector<uint32_t> pixels(static_cast<size_t>(w * h), colour);
        ASSERT_EQ(image_write_png_native(dir.file(file).c_str(), pixels.data(), w, h, true), 0);
    }
    // The loader reads the file named "animation" in the set's folder as the animation script.
    void script(const std::string &text) { vektest::write_file(dir.file("animation"), text); }

    vektest::TempDir dir;
};

// Expected outcomes by file name: extension and letter case are folded, so "A.PNG" becomes "a"; a
// hyphen, an empty stem, a 32-character stem, an undecodable PNG and a non-PNG file give no
// sprite, while a 31-character stem loads.
TEST_F(SpriteSetDir, FileNamesDecideWhichImagesLoad) {
    image("A.PNG", 0xFF0000AAu);
    image("Walk_1.PNG", 0xFF000001u);
    image("enemy-1.png", 0xFF000002u);
    image(".png", 0xFF000003u);
    image(std::string(31, 'x') + ".png", 0xFF000004u);
    image(std::string(32, 'y') + ".png", 0xFF000005u);
    image("ok_9.png", 0xFF000006u);
    vektest::write_file(dir.file("broken.png"), "not a png");
    vektest::write_file(dir.file("notes.txt"), "text");

    SpriteSet *set = spriteset_load("graphics/t");
    ASSERT_NE(set, nullptr);
    // A zero pixel marks a name expected to resolve to the shared placeholder rather than to a
    // loaded sprite.
    const struct {
        const char *name;
        uint32_t pixel;  // 0: the placeholder
    } lookups[] = {
        {"a", 0xFF0000AAu},
        {"walk_1", 0xFF000001u},
        {"ok_9", 0xFF000006u},
        {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 0xFF000004u},
        {"enemy-1", 0},
        {"yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy", 0},
        {"broken", 0},
        {"notes", 0},
        {"A", 0},  // lookups take the lower-case name
    };
    // A lookup that finds no sprite returns &sprite_placeholder rather than null, so every row
    // expects a non-null pointer and the pixel value decides which kind it should be.
    for (const auto &l : lookups) {
        Sprite *s = spriteset_find_sprite(set, l.name);
        ASSERT_NE(s, nullptr) << l.name;
        if (l.pixel) {
            ASSERT_NE(s, &sprite_placeholder) << l.name;
            EXPECT_STREQ(s->name, l.name);
            // name_sum is checked against draw_name_sum of the lower-case lookup name, so it is
            // derived from the folded name rather than the file name.
            EXPECT_EQ(s->name_sum, draw_name_sum(l.name));
            EXPECT_EQ(s->pixels[0], l.pixel) << l.name;
        } else {
            EXPECT_EQ(s, &sprite_placeholder) << l.name;
        }
    }
    // Walking the sprites list counts what actually loaded: a, walk_1, ok_9 and the 31-character
    // name, four in all; rejected files add no entry.
    int count = 0;
    for (Sprite *s = set->sprites; s; s = s->next) count++;
    EXPECT_EQ(count, 4);
    // An empty or null name, or a null set, gives null rather than the placeholder.
    EXPECT_EQ(spriteset_find_sprite(set, ""), nullptr);
    EXPECT_EQ(spriteset_find_sprite(set, nullptr), nullptr);
    EXPECT_EQ(spriteset_find_sprite(nullptr, "a"), nullptr);
    EXPECT_EQ(spriteset_find_anim(set, "walk"), nullptr);  // no script
    spriteset_free(set);
    // Freeing a null set is accepted.
    spriteset_free(nullptr);
}

// A folder that does not exist is not an error: the set is allocated with empty sprite and frame
// lists, and lookups fall back to the placeholder.
TEST_F(SpriteSetDir, MissingFolderGivesAnEmptySet) {
    SpriteSet *set = spriteset_load("graphics/none");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->sprites, nullptr);
    EXPECT_EQ(set->frames, nullptr);
    EXPECT_EQ(spriteset_find_sprite(set, "a"), &sprite_placeholder);
    spriteset_free(set);
}

// Two files of one sprite name: the one listed later is found, by every lookup and by the script.
TEST_F(SpriteSetDir, OfTwoFilesOfOneNameTheLaterListedIsFound) {
    image("B.png", 0xFF000001u);
    image("b.png", 0xFF000002u);
    // The frame names "b", so the test also checks that a frame resolves its image through the
    // same choice of file as spriteset_find_sprite.
    script("turn\n- b 0 0 forever\n");
    SpriteSet *set = spriteset_load("graphics/t");
    const Sprite *b = spriteset_find_sprite(set, "b");
    ASSERT_NE(b, &sprite_placeholder);
    EXPECT_EQ(b->pixels[0], 0xFF000002u);
    ASSERT_NE(spriteset_find_anim(set, "turn"), nullptr);
    EXPECT_EQ(spriteset_find_anim(set, "turn")->image, b);
    spriteset_free(set);
}

// Animations are found by name in a set of many, the later of two definitions of one name, also in a
// set whose folder holds no image at all.
TEST_F(SpriteSetDir, ManyAnimationsAreEachFoundAndTheLaterDefinitionWins) {
    std::string text;
    // Each of the names a0 to a1999 gets one frame of image "x" whose x offset equals its index,
    // so a lookup that hits the wrong animation shows a wrong offset.
    for (int i = 0; i < 2000; i++) text += "a" + std::to_string(i) + "\n- x " + std::to_string(i) + " 0 forever\n";
    text += "A7\n- x -7 0 forever\n";  // a name line is lower-cased: the later "a7"
    script(text);
    SpriteSet *set = spriteset_load("graphics/t");
    for (int i = 0; i < 2000; i++) {
        const AnimFrame *f = spriteset_find_anim(set, ("a" + std::to_string(i)).c_str());
        ASSERT_NE(f, nullptr) << i;
        EXPECT_EQ(f->x_offset, i == 7 ? -7 : i) << i;
        // No x.png exists, so each frame's image is the placeholder rather than null.
        EXPECT_EQ(f->image, &sprite_placeholder);
    }
    // a2000 was never defined; "A7" fails because the stored name is lower-cased while the query
    // is compared as given.
    EXPECT_EQ(spriteset_find_anim(set, "a2000"), nullptr);
    EXPECT_EQ(spriteset_find_anim(set, "A7"), nullptr);
    // The folder holds no images at all, yet the script is still read.
    EXPECT_EQ(spriteset_find_sprite(set, "x"), &sprite_placeholder);
    spriteset_free(set);
}

// Every line of a script may become a frame: a script past its cap gives a set without animations,
// as a missing one does; one at the cap is read.
TEST_F(SpriteSetDir, AScriptPastItsCapGivesNoAnimations) {
    image("a.png", 0xFF000001u);
    // The head is 15 bytes: 5 for the name line and 10 for the frame line.
    const std::string head = "walk\n- a 0 0 1\n";
    for (const uint64_t size : {ANIM_SCRIPT_SIZE_MAX, ANIM_SCRIPT_SIZE_MAX + 1}) {
        SCOPED_TRACE(size);
        // Head, filler and closing newline add up to exactly size bytes: 15 + (size - 16) + 1.
        script(head + std::string(size - head.size() - 1, '#') + "\n");
        SpriteSet *set = spriteset_load("graphics/t");
        // Only the script at ANIM_SCRIPT_SIZE_MAX yields the walk animation; one byte more drops
        // the whole script.
        EXPECT_EQ(spriteset_find_anim(set, "walk") != nullptr, size == ANIM_SCRIPT_SIZE_MAX);
        // Rejecting the script leaves image loading untouched.
        EXPECT_NE(spriteset_find_sprite(set, "a"), &sprite_placeholder);
        spriteset_free(set);
    }
}

// Steps a cursor and records the image names it shows, one per tick.
std::vector<std::string> play(AnimFrame *first, int ticks) {
    // The cursor starts zeroed; anim_cursor_set then loads the first frame and its duration.
    AnimCursor cursor{};
    anim_cursor_set(&cursor, first);
    std::vector<std::string> shown;
    for (int i = 0; i < ticks; i++) {
        // The name is recorded before stepping, so entry 0 is the starting frame; "-" stands for
        // no frame, no image or an unnamed image.
        shown.push_back(cursor.frame && cursor.frame->image && cursor.frame->image->name ? cursor.frame->image->name : "-");
        anim_cursor_step(&cursor);
    }
    return shown;
}

std::vector<std::string> repeat(std::initializer_list<const char *> names, int each) {
    std::vector<std::string> out;
    // Appends each name `each` times in order: repeat({"a", "b"}, 2) gives a, a, b, b.
    for (const char *n : names) out.insert(out.end(), static_cast<size_t>(each), n);
    return out;
}

TEST_F(SpriteSetDir, ScriptAnimatesWithDurationsAndLoopPoints) {
    image("walk_1.png", 0xFF000001u);
    image("walk_2.png", 0xFF000002u);
    image("walk_3.png", 0xFF000003u);
    // Script syntax exercised here: "#" lines and blank lines are skipped, a bare word starts an
    // animation, "- image x y duration" adds a frame, a line starting ">" adds a frame that the
    // chain wraps back to, and words after the first on a name line are ignored.
    script(
        "# the walk\n"
        "walk\n"
        "- walk_1 8 16 6\n"
        "> walk_2 8 16 6\n"
        "- walk_3 8 16 6\n"
        "\n"
        "Stand extra words ignored\n"
        "- walk_1 -3 +4x 2\n"
        "- walk_2 0 0 forever\n"
        "- walk_3 0 0 1\n"
        "blink\n"
        "- walk_3 0 0 1\n"
        "- walk_1 0 0 2\n"
        "empty\n"
        "walk\n"
        "- walk_2 1 1 3\n");
    SpriteSet *set = spriteset_load("graphics/t");

    AnimFrame *walk = spriteset_find_anim(set, "walk");
    ASSERT_NE(walk, nullptr);
    // The later definition wins.
    EXPECT_EQ(walk->duration, 3);
    // The redefined walk has one frame of 3 ticks that leads back to itself, so seven ticks show
    // walk_2 throughout.
    EXPECT_EQ(play(walk, 7), repeat({"walk_2"}, 7));

    // The first definition is still in the set; reach it through its first frame.
    AnimFrame *first_walk = nullptr;
    // set->frames links every parsed frame through set_next, including those of the overridden
    // walk, which lookup by name no longer reaches.
    for (AnimFrame *f = set->frames; f; f = f->set_next) {
        // Only the first frame of an animation carries its name; f != walk excludes the later
        // definition's head.
        if (f->name && std::string(f->name) == "walk" && f != walk) first_walk = f;
    }
    ASSERT_NE(first_walk, nullptr);
    EXPECT_EQ(first_walk->x_offset, 8);
    EXPECT_EQ(first_walk->y_offset, 16);
    EXPECT_EQ(first_walk->next->name, nullptr);
    // Each frame lasts 6 ticks: walk_1, walk_2, walk_3, then the chain wraps to the ">" frame
    // walk_2 rather than to walk_1, then walk_3 again, so 30 ticks cover five frames.
    std::vector<std::string> want = repeat({"walk_1", "walk_2", "walk_3", "walk_2", "walk_3"}, 6);
    EXPECT_EQ(play(first_walk, 30), want);

    AnimFrame *stand = spriteset_find_anim(set, "stand");
    ASSERT_NE(stand, nullptr);
    // -3 keeps its sign and "+4x" reads as 4: the leading plus is accepted and the trailing letter
    // ignored.
    EXPECT_EQ(stand->x_offset, -3);
    EXPECT_EQ(stand->y_offset, 4);
    EXPECT_EQ(stand->next->duration, ANIM_FOREVER);
    // The forever frame is the loop point that the frame after it leads back to.
    EXPECT_EQ(stand->next->next->next, stand->next);
    // walk_1 lasts 2 ticks, then the ANIM_FOREVER walk_2 stays; the walk_3 frame after it is never
    // shown.
    EXPECT_EQ(play(stand, 6), (std::vector<std::string>{"walk_1", "walk_1", "walk_2", "walk_2", "walk_2", "walk_2"}));

    AnimFrame *blink = spriteset_find_anim(set, "blink");
    ASSERT_NE(blink, nullptr);
    // With no ">" frame and no forever frame the chain wraps to its head: walk_3 for 1 tick,
    // walk_1 for 2, and again.
    EXPECT_EQ(play(blink, 7), (std::vector<std::string>{"walk_3", "walk_1", "walk_1", "walk_3", "walk_1", "walk_1", "walk_3"}));

    EXPECT_EQ(spriteset_find_anim(set, "empty"), nullptr);  // a name without frames is dropped
    // The name line "Stand ..." was stored as "stand", and lookups do not fold case.
    EXPECT_EQ(spriteset_find_anim(set, "Stand"), nullptr);
    EXPECT_EQ(spriteset_find_anim(nullptr, "walk"), nullptr);
    spriteset_free(set);
}

// Options after the duration cover flips, sounds with or without two numbers, clue sounds and
// attach points; four malformed lines at the end must add no frame.
TEST_F(SpriteSetDir, FrameOptionsAndBadLines) {
    image("a.png", 0xFF000001u);
    script(
        "opts\n"
        "- a 1 2 3 hflip play jump\n"               // 1
        "- a 1 2 3 hflip nonsense vflip\n"          // 2
        "- a 1 2 3 playex footstep 5 -3 hflip\n"    // 3
        "- a 1 2 3 playex footstep 5\n"             // 4
        "- a 1 2 3 clue jump attach 7 -8 hvflip\n"  // 5
        "- a 1 2 3 playex jump 4 4 play footstep\n" // 6
        "- a 1 2 3 play no_such_sound\n"            // 7
        "- missing 0 0 3 vflip hflip clueex jump 1 2\n"  // 8
        "- \"\" 0 0 3 attach 1\n"                   // 9
        "- a 1 2\n"
        "- a 1 \"unclosed 2 3\n"
        "= a 1 2 3\n"
        "-- a 1 2 3\n");
    SpriteSet *set = spriteset_load("graphics/t");
    std::vector<AnimFrame *> frames;
    AnimFrame *f = spriteset_find_anim(set, "opts");
    ASSERT_NE(f, nullptr);
    // With no ">" or forever frame the nine frames form a ring, so nine steps of next come back to
    // the head.
    for (int i = 0; i < 9; i++, f = f->next) frames.push_back(f);
    EXPECT_EQ(f, frames[0]) << "nine frames, the last leading back to the first";

    const int jump = sound_id("jump");
    const int footstep = sound_id("footstep");
    struct Want {
        int flip, sound, a, b, flags, ax, ay;
    };
    // Traced outcomes: words after the unknown "nonsense" are not applied, so its vflip is lost;
    // playex with one number keeps no sound; a later play replaces the sound but keeps the playex
    // numbers; an unknown sound name gives -1; vflip then hflip leaves 1, so the later flip word
    // wins; attach with one number is ignored.
    const Want want[] = {
        {1, jump, 0, 0, 0, 0, 0},
        {1, -1, 0, 0, 0, 0, 0},
        {1, footstep, 5, -3, 0, 0, 0},
        {0, -1, 0, 0, 0, 0, 0},
        {3, jump, 0, 0, ANIM_SOUND_CLUE, 7, -8},
        {0, footstep, 4, 4, 0, 0, 0},
        {0, -1, 0, 0, 0, 0, 0},
        {1, jump, 1, 2, ANIM_SOUND_CLUE, 0, 0},
        {0, -1, 0, 0, 0, 0, 0},
    };
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(frames[i]->flip, want[i].flip) << "frame " << i + 1;
        EXPECT_EQ(frames[i]->sound, want[i].sound) << "frame " << i + 1;
        EXPECT_EQ(frames[i]->sound_a, want[i].a) << "frame " << i + 1;
        EXPECT_EQ(frames[i]->sound_b, want[i].b) << "frame " << i + 1;
        EXPECT_EQ(frames[i]->sound_flags, want[i].flags) << "frame " << i + 1;
        EXPECT_EQ(frames[i]->attach_x, want[i].ax) << "frame " << i + 1;
        EXPECT_EQ(frames[i]->attach_y, want[i].ay) << "frame " << i + 1;
        EXPECT_EQ(frames[i]->duration, 3);
        EXPECT_EQ(frames[i]->name == nullptr, i != 0);
    }
    EXPECT_EQ(frames[7]->image, &sprite_placeholder);  // named but absent: nothing is drawn
    // A quoted empty name gives a frame with no image at all, unlike an absent file's placeholder.
    EXPECT_EQ(frames[8]->image, nullptr);
    EXPECT_STREQ(frames[0]->image->name, "a");
    spriteset_free(set);
}

// Offsets are added to positions: beyond any map they clamp, so that the sums stay inside an int;
// durations keep the whole int range.
TEST_F(SpriteSetDir, FarOffsetsClampAndLongDurationsStay) {
    image("a.png", 0xFF000001u);
    script(
        "far\n"
        "- a 99999999999 -99999999999 2147483647 attach 2147483647 -2147483648 playex jump 16777217 -16777217\n"
        "- a 16777216 -16777216 99999999999 attach -5 5 playex jump 1 -1\n");
    SpriteSet *set = spriteset_load("graphics/t");
    const AnimFrame *f = spriteset_find_anim(set, "far");
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->next, nullptr);
    // L is 16777216; offsets, attach points and playex numbers saturate to plus or minus L, so
    // 99999999999 and 2147483647 both become L, while 16777216 itself is kept.
    constexpr int L = ANIM_OFFSET_LIMIT;
    static_assert(L == 1 << 24);
    struct Want {
        int x, y, ax, ay, a, b, duration;
    };
    // Durations do not clamp to L: 2147483647 stays, and 99999999999 saturates to the same int
    // maximum.
    const Want want[] = {{L, -L, L, -L, L, -L, 2147483647}, {L, -L, -5, 5, 1, -1, 2147483647}};
    for (const Want &w : want) {
        EXPECT_EQ(f->x_offset, w.x);
        EXPECT_EQ(f->y_offset, w.y);
        EXPECT_EQ(f->attach_x, w.ax);
        EXPECT_EQ(f->attach_y, w.ay);
        EXPECT_EQ(f->sound_a, w.a);
        EXPECT_EQ(f->sound_b, w.b);
        EXPECT_EQ(f->duration, w.duration);
        f = f->next;
    }
    spriteset_free(set);
}

TEST(AnimCursor, StepsAndNeverLeavesEndlessFrames) {
    // Two frames form a ring: a lasts 3 ticks, b lasts 2.
    AnimFrame b{};
    AnimFrame a{};
    a.duration = 3;
    a.next = &b;
    b.duration = 2;
    b.next = &a;
    AnimCursor cursor{};
    anim_cursor_step(&cursor);  // no frame: nothing
    EXPECT_EQ(cursor.frame, nullptr);
    anim_cursor_set(&cursor, &a);
    // Setting loads the frame's duration into ticks.
    EXPECT_EQ(cursor.ticks, 3);
    // Each step counts ticks down, 3 to 2 to 1, and the third step moves to b and reloads its 2.
    anim_cursor_step(&cursor);
    anim_cursor_step(&cursor);
    EXPECT_EQ(cursor.frame, &a);
    anim_cursor_step(&cursor);
    EXPECT_EQ(cursor.frame, &b);
    EXPECT_EQ(cursor.ticks, 2);
    // Setting null clears the frame but leaves ticks as they were.
    anim_cursor_set(&cursor, nullptr);
    EXPECT_EQ(cursor.frame, nullptr);
    EXPECT_EQ(cursor.ticks, 2);

    // A duration of 0 and ANIM_FOREVER both hold the cursor on its frame with ticks unchanged,
    // even though next points elsewhere.
    for (const int endless : {0, ANIM_FOREVER}) {
        AnimFrame e{};
        e.duration = endless;
        e.next = &a;
        anim_cursor_set(&cursor, &e);
        for (int i = 0; i < 1000; i++) anim_cursor_step(&cursor);
        EXPECT_EQ(cursor.frame, &e);
        EXPECT_EQ(cursor.ticks, endless);
    }
    // A frame with no next ends the animation: after its single tick the cursor holds no frame.
    AnimFrame last{};
    last.duration = 1;
    anim_cursor_set(&cursor, &last);
    anim_cursor_step(&cursor);
    EXPECT_EQ(cursor.frame, nullptr);
}

// Every name the game looks up in the shipped cursor set exists there.
TEST(ShippedGraphics, CursorSetHoldsEveryPointer) {
    // This test mounts the build output's graphics folder itself, outside the fixture, under the
    // same gamefs prefix.
    ASSERT_NE(PHYSFS_init(nullptr), 0);
    ASSERT_NE(PHYSFS_mount(VEK_OUTPUT_DIR "/graphics", "gamefs/graphics", 1), 0);
    SpriteSet *set = spriteset_load("graphics/cursor");
    // Each pointer must be a real 16 by 16 sprite whose mode is not SPRITE_OPAQUE.
    for (const char *name : {"arrow", "cross", "ibeam", "hand"}) {
        Sprite *s = spriteset_find_sprite(set, name);
        ASSERT_NE(s, &sprite_placeholder) << name;
        EXPECT_EQ(s->width, 16) << name;
        EXPECT_EQ(s->height, 16) << name;
        EXPECT_NE(s->mode, SPRITE_OPAQUE) << name;
    }
    spriteset_free(set);
    PHYSFS_deinit();
}

}  // namespace
