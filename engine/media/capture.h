// The debug capture: while it runs, every second presented frame is saved as "videos/%04u.png" and
// every music change and sound start is logged with its frame; when it stops, the whole sound track
// is mixed again offline, one frame's worth of samples at a time, into "videos/audio.wav", so that
// sound and pictures match exactly whatever the real timing was. The main loop runs one tick per
// presented frame while it records.
#pragma once

#include <cstdint>

// Output frames of the mixer per presented frame (a 60th of a second at 44100 Hz), and the bytes of
// one such frame's 16-bit stereo samples in the WAV file.
constexpr uint32_t CAPTURE_SAMPLES_PER_FRAME = 735;
constexpr uint32_t CAPTURE_BYTES_PER_FRAME = CAPTURE_SAMPLES_PER_FRAME * 4;
constexpr uint32_t CAPTURE_WAV_HEADER_SIZE = 44;

// Starts a capture from frame 0 and notes the music that plays now, to start the sound track with.
// The input update calls it on the capture key when no capture runs.
void capture_start();
// Ends the capture and writes the sound file; on the capture key while one runs, and from the main
// loop before a state is left. A file that cannot be written is fatal error 33.
void capture_stop();
// 1 while a capture runs, else 0.
[[nodiscard]] int capture_is_recording();
// From the presentation once per presented frame while capturing, before the screen filters: saves
// every second frame as a picture (fatal error 33 when it cannot be written) and counts the frame.
// Nothing while the debug freeze holds the game.
void capture_frame();
// "REC" and the capture's running time at the top right, drawn into the framebuffer after the
// picture was saved, so it shows on the screen only.
void capture_draw_overlay();
// The mixer's and the music module's log of what starts while capturing, with the values the mixer
// is about to use (position already relative to the listener and scaled).
void capture_log_music(int music_id);
void capture_log_sound(int sound_id, int32_t x, int32_t y, int volume, uint64_t delay, int flags);

// Frames presented since the capture started (the last capture's count once it stopped).
[[nodiscard]] uint32_t capture_frame_count();
// Events logged so far in the running capture.
[[nodiscard]] int capture_event_count();
