// Subtitle text tables (a "VOCA" container of glyph header, glyph data and "MBUN" strings): bound
// to a subtitle window as the subtitle manager binds a bank entry, then every string set, laid out
// and drawn into a render channel, the glyphs it needs rendered from the table's glyph source and
// uploaded on the recording device.
#include <string>
#include <vector>

#include "datakit/font_writer.h"
#include "datakit/subtitle_table.h"
#include "framework/task/ml_task_system.h"
#include "fuzz_target.h"
#include "game/subtitle_window.h"
#include "render/render_channel_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/screen/ka_screen.h"
#include "ui2d_fuzz_support.h"

namespace fuzz_subtitle_table {

constexpr int32_t kStringLimit = 64;

std::vector<FuzzSeed> Seeds() {
    const auto glyph = testsupport::MakeGlyph(16, 16, 8, [](int32_t x, int32_t y) { return (x * y) & 15; });
    return {{"ab.bin", testsupport::SubtitleTable({u"AB", u"BA", u"A"})},
            {"empty-string.bin", testsupport::SubtitleTable({u"", u"ABBA AB\nBA"})},
            {"wide.bin", testsupport::SubtitleTable({u"\u3042\u3044", u"C\u3042"}, {{0x3042, glyph}, {0x3044, glyph}, {u'C', glyph}})},
            {"none.bin", testsupport::SubtitleTable({})}};
}

struct Setup {
    Setup() : root(new MlTask(&tasks)), env(8) {
        FuzzQuietEngineOutput();
        env.SetCamera(&camera);
        env.SetScreen(&screen);
        RenderChannel_RegisterEnv(kSubtitleChannel, &env);
    }
    fuzz_ui2d_support::TextureSystem textures;
    MlTaskSystem tasks;
    MlTask* root;
    KaEnv env;
    KaCamera camera;
    KaScreen screen;
};

void Run(const uint8_t* data, size_t size) {
    static Setup setup;
    if (!setup.textures.Ok()) return;
    auto* window = new CFont(setup.root, 0);
    if (window->BindTable(data, size)) {
        window->Setup(24, 3, 0.1f, 0.75f);
        const int32_t count = window->GetStringCount();
        for (int32_t i = 0; i < count && i < kStringLimit; ++i) {
            window->SetText(i);
            window->Draw();
            window->DrawAfterChildren();
            window->ClearText();
        }
        window->SetText(count);  // past the table: nothing
    }
    delete window;
    setup.env.ResetFrame();
}

}  // namespace fuzz_subtitle_table

VO_FUZZ_TARGET(subtitle_table)
