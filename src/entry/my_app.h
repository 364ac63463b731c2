// The game's application object: its virtual steps run the game's start-up, frame and shutdown.
#pragma once

#include "framework/app/vorda_application.h"

inline constexpr int32_t MY_APP_WINDOW_WIDTH = 640;
inline constexpr int32_t MY_APP_WINDOW_HEIGHT = 480;

class MyApp : public KavelApplication {
public:
    MyApp(const char* title, int32_t width, int32_t height, int32_t argc, char** argv);

    int32_t Initialize() override;
    int32_t UpdateAndDraw() override;
    int32_t Finalize() override;
    int32_t EndFrame() override;

private:
    // The game's init block: zeroed, then the game's values for a window of this size.
    void FillInitBlock(int32_t width, int32_t height);
};
