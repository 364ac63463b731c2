// The attract loop's full-screen tasks, one per attract mode: the logo, the title, the trailer,
// the tutorial and the demo movies (the ranking is CRanking). Each ends its mode by moving the
// mode controller on; the controller deletes it when it leaves the mode. Also the ending screen,
// which the game manager creates at the end of a game.
#pragma once

#include <cstdint>

#include "framework/task/ml_task.h"

inline constexpr int32_t kAttractMovieSlot = 0;
// Movie list indexes.
inline constexpr int32_t kAttractMovieTrailer = 0;
inline constexpr int32_t kAttractMovieFirstDemo = 1;
inline constexpr int32_t kAttractMovieHowToPlay = 7;
inline constexpr int32_t kAttractMovieTitle = 8;
inline constexpr int32_t kAttractDemoCount = 6;
// A movie task gives up after three minutes.
inline constexpr float kAttractMovieTimeLimit = 10800.0f;
inline constexpr float kTitleHoldFrames = 600.0f;

// The counters kept between visits: the next demo movie (0-5) and the tutorial variant (0 the
// trailer movie, 1 the how-to-play movie).
int32_t Attract_GetDemoIndex();
int32_t Attract_GetTutorialVariant();
void Attract_ResetCounters();

// The common part of the trailer, title, tutorial and demo: lights and credit display at
// creation, slot 0's movie watched until it ends or the time limit passes.
class CAttractMovieTask : public MlTask {
public:
    explicit CAttractMovieTask(MlTask* parent);
    ~CAttractMovieTask() override;

    bool IsReady() const { return m_Ready; }
    bool HasMovieStarted() const { return m_MovieStarted; }
    float GetElapsed() const { return m_Elapsed; }

protected:
    // Asks slot 0 to play while the movie has not started.
    void RequestPlay();
    // Notes the start, and ends the mode at the movie's end or past the time limit.
    void WatchMovieEnd();
    void EndMode();

    float m_Elapsed = 0.0f;
    bool m_MovieStarted = false;
    bool m_Ready = false;
};

class CLogo : public MlTask {
public:
    explicit CLogo(MlTask* parent);
    ~CLogo() override;
    void Pre() override;
    void Main() override;
    int32_t GetStep() const { return m_Step; }

private:
    int32_t m_Step = 0;
    bool m_Ready = false;
};

class CTitle : public CAttractMovieTask {
public:
    explicit CTitle(MlTask* parent);
    ~CTitle() override;
    void Pre() override;
    void Main() override;
    int32_t GetState() const { return m_State; }
    float GetHold() const { return m_Hold; }

private:
    int32_t m_State = 0;
    float m_Hold = 0.0f;
};

class CTrailer : public CAttractMovieTask {
public:
    CTrailer(MlTask* parent, int32_t stopArgument);
    void Main() override;
};

class CTutorial : public CAttractMovieTask {
public:
    explicit CTutorial(MlTask* parent);
    ~CTutorial() override;
    void Pre() override;
    void Main() override;
    int32_t GetVariant() const { return m_Variant; }

private:
    int32_t m_Variant = 0;
    int32_t m_NextMark = 0;
};

class CDemo : public CAttractMovieTask {
public:
    explicit CDemo(MlTask* parent);
    void Main() override;
};

// The tutorial's caption images by language: the caption sprites and, per language, the sprite
// whose image each takes (0: keep). The captions belong to the tutorial's sprite sets, which are
// not part of the program; the table starts with the sources given for language 1 and whoever
// provides the sets fills the rest (tests do).
inline constexpr int32_t kTutorialCaptionCount = 10;
inline constexpr int32_t kTutorialLanguageCount = 7;
extern const uint32_t kTutorialCaptionSprites[kTutorialCaptionCount];
using TutorialCaptionTable = uint32_t[kTutorialLanguageCount][kTutorialCaptionCount];
TutorialCaptionTable& Tutorial_CaptionImages();

class CEndingScreen : public MlTask {
public:
    explicit CEndingScreen(MlTask* parent);
    ~CEndingScreen() override;
    void Main() override;
    void Finish() { m_Finish = 1; }

private:
    int32_t m_Finish = 0;
    bool m_Ready = false;
};

MlTask* EndingScreen_Create(MlTask* parent);
// Sets the current ending screen's finish flag; nothing without one.
void EndingScreen_Finish();
