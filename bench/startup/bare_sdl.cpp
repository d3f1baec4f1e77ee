// The floor for the game's start-up: a bare SDL program that starts the subsystems the game starts
// (timer, video, joystick, game controller, audio with the same device), opens a 768 x 480 window with
// a renderer and presents one 384 x 240 streaming texture. The start-up benchmark times it to its
// first present beside the game.
#include <SDL.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr int WINDOW_W = 768;
constexpr int WINDOW_H = 480;
constexpr int PICTURE_W = 384;
constexpr int PICTURE_H = 240;

void silence(void *, Uint8 *stream, int len) { std::memset(stream, 0, static_cast<size_t>(len)); }

}  // namespace

int main(int, char **) {
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) < 0) return 1;
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec want{};
        want.freq = 44100;
        want.format = AUDIO_U16LSB;
        want.channels = 2;
        want.samples = 2048;
        want.callback = silence;
        if (SDL_OpenAudio(&want, nullptr) == 0) SDL_PauseAudio(0);
    }
    SDL_Window *window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, WINDOW_W,
                                          WINDOW_H, SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (!window) return 1;
    SDL_Renderer *renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) return 1;
    SDL_Texture *texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, PICTURE_W, PICTURE_H);
    if (!texture) return 1;
    SDL_ShowWindow(window);
    void *pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return 1;
    for (int y = 0; y < PICTURE_H; y++) {
        auto *row = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(pixels) + static_cast<size_t>(y) * pitch);
        for (int x = 0; x < PICTURE_W; x++) row[x] = 0xff000000u | static_cast<uint32_t>(x ^ y);
    }
    SDL_UnlockTexture(texture);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    SDL_Quit();
    return 0;
}
