// A development viewer of the compositor's images: the output of every listed pass as a 128 x 128
// thumbnail with its label; a picked pass is shown full screen with its inputs, a picked input
// full screen. Only techniques with their viewer flag set are listed. Draws into channel 73.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CompositionPass;
class CompositorManager;
class KaTextureSurface;

inline constexpr int32_t kRenderTargetViewerCell = 128;
inline constexpr int32_t kRenderTargetViewerChannel = 73;

struct RenderTargetThumbnail {
    KaTextureSurface* texture;
    std::string label;
    int32_t x, y;  // the cell's top-left corner in pixels
};

class RenderTargetViewer {
public:
    RenderTargetViewer();

    void AddManager(CompositorManager* manager) { m_Managers.push_back(manager); }
    void Update();
    void Draw();

    int32_t GetColumns() const { return m_Columns; }
    int32_t GetRows() const { return m_Rows; }
    int32_t GetLevel() const { return m_Level; }
    int32_t GetNextLevel() const { return m_NextLevel; }
    const std::vector<RenderTargetThumbnail>& GetThumbnails() const { return m_Thumbnails; }
    CompositionPass* GetSelectedPass() const { return m_SelectedPass; }
    int32_t GetSelectedInput() const { return m_SelectedInput; }

private:
    void AddThumbnail(const std::string& label, KaTextureSurface* texture);
    bool IsCellPicked(const RenderTargetThumbnail& thumbnail) const;
    bool SelectedTechniqueFlagged() const;
    void ListPasses();
    void ListInputs();

    std::vector<CompositorManager*> m_Managers;
    std::vector<RenderTargetThumbnail> m_Thumbnails;
    int32_t m_Columns = 0;
    int32_t m_Rows = 0;
    int32_t m_NextColumn = 0;
    int32_t m_NextRow = 0;
    int32_t m_Level = 0;
    int32_t m_NextLevel = 0;
    float m_CursorX = 0.0f;
    float m_CursorY = 0.0f;
    CompositionPass* m_SelectedPass = nullptr;
    std::string m_SelectedPassLabel;
    int32_t m_SelectedInput = -1;
    std::string m_SelectedInputLabel;
};

// Constructed on the first call.
RenderTargetViewer* RenderTargetViewer_Get();
void RenderTargetViewer_Destroy();
