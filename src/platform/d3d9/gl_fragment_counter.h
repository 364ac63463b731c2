// The GL back end's fragment counter: a pipeline-statistics query around each draw counts the
// fragments it shades. Off unless asked for; while off it makes no query and no GL call. A frame's
// results are read kReadLag Presents after it, so that no draw waits for the raster of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9/gl_api.h"
#include "platform/d3d9/gl_fragment_frame.h"

namespace d3d9::gl {

// The target a draw writes, and whether its viewport and scissor cover all of it.
struct DrawnTarget {
    GLuint texture = 0;
    GLint level = 0;
    uint32_t width = 0, height = 0;
    bool covered = false;
};

class FragmentCounter {
public:
    static constexpr uint32_t kReadLag = 2;

    FragmentCounter() = default;
    FragmentCounter(const FragmentCounter&) = delete;
    FragmentCounter& operator=(const FragmentCounter&) = delete;

    // Turns the counter on for the current context; false, said once, when the driver has no
    // fragment-invocation statistics.
    bool Start(Api& gl) { return Start(gl, 0); }
    // As Start, and prints every `printEvery`th frame read (none for 0).
    bool Start(Api& gl, uint64_t printEvery);
    bool On() const { return m_On; }

    void BeginDraw(Api& gl, const DrawnTarget& target);
    void EndDraw(Api& gl);
    // Closes the frame at a Present of the back buffer `texture`, and reads the frames kReadLag
    // old. Each frame read is printed and becomes the process's last.
    void EndFrame(Api& gl, GLuint backBuffer, uint32_t width, uint32_t height);
    // Reads every closed frame now, waiting for their draws.
    void ReadClosedFrames(Api& gl);
    // Reads what is closed, deletes the queries and turns the counter off.
    void Stop(Api& gl);

private:
    struct CountedDraw {
        GLuint query = 0;
        DrawnTarget target;
    };
    struct Frame {
        uint64_t number = 0;
        GLuint backBuffer = 0;
        uint32_t width = 0, height = 0;
        std::vector<CountedDraw> draws;
    };

    void MakeQueries(Api& gl);
    GLuint TakeQuery(Api& gl);
    void ReadFrame(Api& gl, Frame& frame);

    bool m_On = false;
    uint64_t m_PrintEvery = 0;
    bool m_InDraw = false;
    uint64_t m_Frames = 0;  // frames closed
    std::vector<CountedDraw> m_Open;  // the frame being drawn
    std::vector<Frame> m_Closed;      // oldest first
    std::vector<GLuint> m_FreeQueries;
    std::vector<GLuint> m_AllQueries;
};

// The counter's variable: the frames from one printed frame to the next, 0 (off) when unset,
// empty or "0"; a value that is not a whole number from 1 to 10^9 is refused with a warning and
// leaves it off.
uint64_t FragmentCounterRequested();

}  // namespace d3d9::gl
