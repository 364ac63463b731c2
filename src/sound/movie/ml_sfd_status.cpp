// The movie classes' on-screen status blocks, drawn with the scene layer's debug text.
#include <cstdarg>
#include <cstdio>

#include "scenegfx/font/ka_debug_text.h"
#include "sound/movie/ml_sfd_control.h"
#include "sound/movie/ml_sfd_display.h"

namespace {

// Lines of one block: each at the next line position, in the block's character size.
class StatusLines {
public:
    StatusLines(int32_t x, int32_t y, int32_t lineHeight, int32_t charSize) : m_X(x), m_Y(y), m_Step(lineHeight) {
        // The state is pushed before the character size changes, so the pop in the destructor
        // brings the caller's size back. The result is kept because a push that failed must not be
        // matched by a pop.
        m_Pushed = KaDebugTextPushState() != 0;
        KaDebugTextSetCharSize(charSize);
    }
    ~StatusLines() {
        if (m_Pushed) KaDebugTextPopState();
    }
    // A copy would pop the same pushed state a second time.
    StatusLines(const StatusLines&) = delete;
    StatusLines& operator=(const StatusLines&) = delete;

    // The attribute lets the compiler check arguments against the format. The format counts as
    // argument 2 because the hidden object pointer is argument 1.
    void operator()(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char line[96];
        va_list args;
        va_start(args, format);
        // Longer text is cut to 95 characters plus the terminator.
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        // The finished text goes through "%s", so a percent sign inside it is not read as a format
        // again.
        KaDebugPrintf(m_X, m_Y, "%s", line);
        // With y 10 and a line height of 12, the lines land at 10, 22 and 34.
        m_Y += m_Step;
    }

private:
    int32_t m_X, m_Y, m_Step;
    bool m_Pushed;
};

const char* StatusName(int32_t status) {
    switch (status) {
        case MWE_PLY_STAT_STOP: return "STOP";
        case MWE_PLY_STAT_PREP: return "PREP";
        case MWE_PLY_STAT_PLAYING: return "PLAYING";
        case MWE_PLY_STAT_PLAYEND: return "PLAYEND";
        case MWE_PLY_STAT_ERROR: return "ERROR";
        // An unlisted value still gives a printable string, so callers can pass the result
        // straight to "%s".
        default: return "?";
    }
}

const char* CompositionName(int32_t mode) {
    switch (mode) {
        case MWD_COMPO_AUTO: return "AUTO";
        case MWD_COMPO_OPAQ: return "OPAQUE";
        case MWD_COMPO_ALPHFULL: return "ALPHA FULL";
        case MWD_COMPO_ALPHLUMI: return "ALPHA LUMI";
        case MWD_COMPO_ALPH3: return "ALPHA 3";
        case MWD_COMPO_Z: return "Z";
        default: return "?";
    }
}

const char* BufferFormatName(int32_t format) {
    switch (format) {
        case MWD_BUFFMT_DEFAULT: return "DEFAULT";
        case MWD_BUFFMT_YCC420_MB: return "YCC420 MB";
        case MWD_BUFFMT_RGB32_MB: return "RGB32 MB";
        case MWD_BUFFMT_YCC420_PLANE: return "YCC420 PLANE";
        default: return "?";
    }
}

}  // namespace

void MlSfdControl::DrawStatus(int32_t x, int32_t y, int32_t lineHeight, int32_t charSize) const {
    StatusLines line(x, y, lineHeight, charSize);
    // Without a player the status counts as stopped. That keeps the block below, which asks the
    // player for its frame total, from running with a null player.
    const int32_t status = m_Player != nullptr ? mwPlyGetStat(m_Player) : MWE_PLY_STAT_STOP;
    line("STAT      %s", m_Player != nullptr ? StatusName(status) : "NO PLAYER");
    line("VOLUME    %d", GetVolume());
    // The kit's player keeps no pan: its output stays centred. It runs on the game's V-Sync and
    // decodes every picture; the pictures it drops are those replaced before they were shown.
    const int32_t skipped = m_Player != nullptr ? mwPlyGetNumSkippedFrm(m_Player) : 0;
    line("PAN  L    %d", 0);
    line("PAN  R    %d", 0);
    line("SYNC      %s", "VSYNC");
    line("FRM SYNC  %s", "ON");
    line("PAUSE     %s", IsPaused() != 0 ? "ON" : "OFF");
    line("POOL      %d", m_Params.nfrm_pool_wk);
    line("DROP FRM  %d", skipped);
    line("DEC  SKIP %d", 0);
    line("DISP SKIP %d", skipped);
    // The channels and the frame total are listed only while the movie plays or has played to its
    // end, so the block is three lines shorter in the other states and the lines after it move up.
    if (status == MWE_PLY_STAT_PLAYING || status == MWE_PLY_STAT_PLAYEND) {
        line("AUDIO CH  %d", m_AudioChannel);
        line("VIDEO CH  %d", m_VideoChannel);
        line("TOTAL FRM %d", mwPlyGetTotalFrmNum(m_Player));
    }
    line("COMPO     %s", CompositionName(m_Params.compo_mode));
    // The key values are shown only in the luminance mode, the one composition they are listed
    // for.
    if (m_Params.compo_mode == MWD_COMPO_ALPHLUMI)
        line("LUMI KEY  %d/%d/%d", m_LumiKey[0], m_LumiKey[1], m_LumiKey[2]);
}

void MlSfdControl::DrawFrameStatus(int32_t x, int32_t y, int32_t lineHeight, int32_t charSize) const {
    StatusLines line(x, y, lineHeight, charSize);
    // Shows the frame record stored in the control and does not ask the player, so it can be drawn
    // without one.
    const MwsfdFrmObj& f = m_Frame;
    // "%p" expects a void pointer, hence the cast.
    line("BUFADR        %p", static_cast<const void*>(f.bufadr));
    line("WIDTH         %d", f.width);
    line("HEIGHT        %d", f.height);
    line("FRM NO        %d", f.fno);
    line("CONCAT CNT    %d", f.concat_cnt);
    line("FRM PER FILE  %d", f.nfrm_per_file);
    line("TIME          %d", f.time);
    line("FRM TYPE      %s", BufferFormatName(f.buf_fmt));
}

void MlSfdDisplay::DrawDisplayStatus(int32_t x, int32_t y, int32_t lineHeight, int32_t charSize) const {
    StatusLines line(x, y, lineHeight, charSize);
    // Variadic calls pass floats as doubles; the casts only make that visible.
    line("W/H  %.3f/%.3f", double(m_Width), double(m_Height));
    line("POS  %.3f/%.3f", double(m_Pos[0]), double(m_Pos[1]));
    line("Z    %.3f", double(m_Pos[2]));
    // The four corner colours take two lines, corners 0 and 1 here and 2 and 3 below, each as
    // eight hex digits.
    line("COL  0x%08X/0x%08X", m_Colors[0], m_Colors[1]);
    line("     0x%08X/0x%08X", m_Colors[2], m_Colors[3]);
    line("FILTER     %d", m_Filter);
    line("SORT GRP   %d", m_SortGroup);
    line("BLEND MODE %d", m_BlendMode);
}
