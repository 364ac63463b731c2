// Anti-aliasing, depth of field, depth view and volume light under the manager without a device:
// pass tables and inputs, the anti-aliasing definitions and lookup tables, the depth-of-field
// ordering and depth conversion, and what the volume light's feeding functions reach.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../../xw/device/xw_device_fixture.h"
#include "compositor_test_rig.h"
#include "post_technique_inputs.h"
#include "post_technique_state.h"
#include "render/compositor/composition_pass.h"
#include "render/compositor/compositor_script.h"
#include "render/compositor/depth_of_field_technique.h"
#include "render/compositor/depth_technique.h"
#include "render/compositor/smaa_tables.h"
#include "render/compositor/smaa_technique.h"
#include "render/compositor/volume_light_technique.h"
#include "game/data_mgr.h"
#include "game/job_mgr.h"
#include "light_bank_fixture.h"
#include "render/render_channel_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/texture/ka_texture.h"
#include "scenegfx/texture/ka_texture_unit.h"
#include "support/render/test_composition.h"
#include "xw/texture/xw_texture.h"

namespace compositortest {
namespace {

// Channels written by the techniques under test: 26 to 29 depth of field, 39 to 42 volume light,
// 58 the depth view, 63 to 65 anti-aliasing. A technique that gains an output needs its channel
// here, since SetUp registers a null environment for the entries.
constexpr int32_t kPostIIOutputs[] = {26, 27, 28, 29, 39, 40, 41, 42, 58, 63, 64, 65};

// A recording device under the graphics library, so that the lookup textures are really made.
class RecordingDeviceScope {
public:
    // The device has to exist before XwDeviceInit receives it, and the save set is reset in
    // between so that state from an earlier test does not carry over into the new device.
    RecordingDeviceScope() {
        m_Parameters = xwtest::PresentParameters();
        const D3DCAPS9 caps = d3d9::DefaultCaps();
        EXPECT_EQ(d3d9::CreateRecordingDevice(m_Parameters, &caps, &m_Device), D3D_OK);
        xwResetSaveSet();
        XwDeviceInit(m_Device, &m_Parameters, 4, 4);
    }
    ~RecordingDeviceScope() {
        // Teardown mirrors the constructor: the library lets go of the device first, and the
        // reference obtained from CreateRecordingDevice is dropped last. The null check covers a
        // failed creation, which the constructor reports without stopping.
        xwResetSaveSet();
        xwDeviceRelease();
        if (m_Device != nullptr) m_Device->Release();
    }

private:
    // A member rather than a local of the constructor, so the address handed to XwDeviceInit stays
    // valid as long as the scope lives.
    D3DPRESENT_PARAMETERS m_Parameters{};
    IDirect3DDevice9* m_Device = nullptr;
};

// The bytes of level 0 as written through the lock.
std::vector<uint8_t> TextureBytes(const KaTextureSurface* surface) {
    // A null surface, or a surface without a unit, leaves the record null.
    XwTexture* record = surface != nullptr && surface->GetUnit() != nullptr ? KaGetXwTexture(surface->GetUnit())
                                                                            : nullptr;
    IDirect3DTexture9* texture = xwGetRecordTexture(record);
    // An empty vector stands for "no texture was made"; the size checks in the tests then fail
    // with a readable message instead of a null dereference here.
    if (texture == nullptr) return {};
    return texture->LevelShadow(0);
}

// Fixture for tests that work on process-wide state: the manager, the depth-of-field parameters,
// the camera table and the render channels. SetUp brings these to a known start and TearDown
// undoes them in dependency order, so that tests can run in any sequence.
class PostTechniquesIITest : public CompositorTest {
protected:
    void SetUp() override {
        CompositorTest::SetUp();
        ResetPostTechniqueState();
        DepthOfField_ResetParamsForTest();
        // KnownSceneCamera fills channel 11 from this table, so the table must exist before a test
        // body runs.
        CameraTable_Create();
        ASSERT_TRUE(CameraTable_Exists());
        for (int32_t channel : kPostIIOutputs) RenderChannel_RegisterEnv(channel, nullptr);
    }
    void TearDown() override {
        // Tests leave their manager alive and it is deleted here, ahead of the surfaces its passes
        // may still point to. MadeLookupTextures deletes its own, which works because
        // CompositorMgr_Get must no longer return that one.
        if (CompositorManager* manager = CompositorMgr_Get()) delete manager;
        // The environment lets go of its camera before the camera table that supplied it is
        // destroyed below.
        m_Channels->Env(11)->SetCamera(nullptr);
        for (KaTextureSurface* surface : m_Surfaces) surface->Release();
        CameraTable_Destroy();
        m_Folder.reset();  // after the cameras, whose release its object manager sweeps
        DepthOfField_ResetParamsForTest();
        CompositorTest::TearDown();
    }
    // Call it before Create: the tests read pass sizes and definitions right after adding the
    // techniques, without an update in between. Tests that skip this call see the 320 x 240 mode
    // of the pass table.
    static void UseFullHd() {
        const char* argv[] = {"game"};
        ParseDisplayModeOptions(1, argv);  // no mode option: 1920 x 1080
    }
    // A real surface of that size as the channel's colour texture.
    void SizedTexture(int32_t channel, uint32_t width, uint32_t height) {
        auto* surface = new KaTextureSurface(int32_t(width), int32_t(height), KaTextureKind(KA_KIND_EXTERNAL),
                                             nullptr, 0);
        XwTexture* record = surface->GetRecord();
        ASSERT_NE(record, nullptr);
        // The size is written straight into the texture record, which is where passes that scale
        // by a texture's size can find it without a device.
        record->m_Width = width;
        record->m_Height = height;
        // This list holds the reference that TearDown releases; the channel slot below gets a
        // plain pointer to the same surface.
        m_Surfaces.push_back(surface);
        m_Channels->textures[channel] = surface;
    }
    // Channel 11 with a camera of near 1 and far 101.
    void KnownSceneCamera() {
        CameraTable_FillEnv(m_Channels->Env(11), 9);
        ASSERT_NE(m_Channels->Env(11)->GetCamera(), nullptr);
        SetKnownCamera(m_Channels->Env(11)->GetCamera());
    }
    static void ExpectInputs(CompositionPass* pass, const std::vector<PostInput>& expected, const std::string& what) {
        ExpectPassInputs(pass, expected, what);
    }
    // Passes that size themselves from a texture find none; the markers are never dereferenced.
    void WithoutColourTexturesII() {
        // Clears the slots of the whole channel array, so a test that also wants SizedTexture must
        // call that afterwards or lose its surfaces.
        for (KaTextureSurface*& texture : m_Channels->textures) texture = nullptr;
    }
    void LoadLightBank(bool textured) {
        // Made on first use and kept until TearDown, since the models loaded from the bank must
        // outlive the test body.
        if (!m_Folder) m_Folder = std::make_unique<testsupport::BankFolder>();
        LoadVolumeLightBank(*m_Folder, textured, 0x40);
    }
    // The volume light under a new manager; its draw-light pass.
    VLDrawLightPass* VolumeLightDrawPass() {
        Add(Create(), {12});
        return VolumeLight_GetDrawLightPass();
    }
    std::unique_ptr<testsupport::BankFolder> m_Folder;
    template <typename T>
    static T* PassOf(int32_t type, int32_t index) {
        // Yields null both for a technique that was not added and for a pass of another class, so
        // callers can assert on the result. A manager must exist, because the pointer from
        // CompositorMgr_Get is used unchecked.
        CompositionTechnique* technique = CompositorMgr_Get()->FindTechnique(type);
        return technique != nullptr ? dynamic_cast<T*>(technique->GetPass(index)) : nullptr;
    }

    // Level 0 of both lookup textures as the technique makes them on a recording device.
    struct LookupTextureBytes {
        std::vector<uint8_t> area, search;
    };
    LookupTextureBytes MadeLookupTextures() {
        // Declared before the manager so that the device outlives it; the texture bytes are copied
        // out while both still exist.
        RecordingDeviceScope device;
        CompositorManager* manager = Create();
        Add(manager, {5});
        LookupTextureBytes bytes;
        // If the cast fails both vectors stay empty, and the size checks of the calling tests
        // report it.
        if (const auto* smaa = dynamic_cast<SMAATechnique*>(manager->FindTechnique(5))) {
            bytes.area = TextureBytes(smaa->GetAreaTexture());
            bytes.search = TextureBytes(smaa->GetSearchTexture());
        }
        delete manager;  // the textures go before the device
        return bytes;
    }

    // One reference per surface made by SizedTexture, released in TearDown after the manager is
    // gone.
    std::vector<KaTextureSurface*> m_Surfaces;
};

// Sepia (type 6, output 59) first so the chained input image is told apart from channel 11.
TEST_F(PostTechniquesIITest, PassTablesWithShadersTargetsAndInputsInSamplerOrder) {
    CompositorManager* manager = Create();
    // The order of adding decides the chained inputs expected below: depth of field reads 59 from
    // type 6, the volume light composes over 58 from type 14, and anti-aliasing reads 42 from the
    // volume light.
    Add(manager, {6, 10, 14, 12, 5});
    m_Tasks.RunPre();
    // Fetched before the table because the blending-weight row needs the addresses of the two
    // lookup textures this technique owns.
    const auto* smaa = dynamic_cast<SMAATechnique*>(manager->FindTechnique(5));
    ASSERT_NE(smaa, nullptr);
    // One expected pass. In these rows the camera slot is the output channel minus 5, for example
    // 26 and 21 or 65 and 60.
    struct Row {
        int32_t type, passId;
        const char *vsFile, *vsEntry, *psFile, *psEntry;
        int32_t channel, cameraSlot;
        uint32_t width, height;
        std::vector<PostInput> inputs;
    };
    const char* pp = "PostProcessing";
    // Rows of one type must stand in pass order, as the loop below counts them off. The draw-light
    // row expects a null texture because no light bank is loaded, and its 160 x 120 is half the
    // display size. The three edge-detection passes share output 63, so the weight pass reads the
    // same channel whichever of them ran.
    const Row rows[] = {
        {10, 0, pp, "main", "DOFSelect", "main", 26, 21, 320, 240, {Colour(59), Depth(11)}},
        {10, 1, pp, "main", pp, "DOFHBloom", 27, 22, 320, 240, {Colour(26)}},
        {10, 2, pp, "main", pp, "DOFVBloom", 28, 23, 320, 240, {Colour(27)}},
        {10, 3, "DOFCompose", "main", "DOFCompose", "main", 29, 24, 320, 240, {Colour(59), Depth(11), Colour(28)}},
        {14, 0, pp, "main", "Depth", "main", 58, 53, 320, 240, {Depth(11)}},
        {12, 0, pp, "main", "VLDrawLight", "main", 39, 34, 160, 120, {{nullptr, 2}}},
        {12, 1, pp, "main", "VolumeLight", "main", 40, 35, 320, 240, {Colour(39)}},
        {12, 2, pp, "main", "VolumeLight", "main", 41, 36, 320, 240, {Colour(39)}},
        {12, 3, pp, "main", "VLCompose", "main", 42, 37, 320, 240, {Colour(40), Colour(41), Colour(58)}},
        {5, 0, "SMAA", "SMAAEdgeDetectionVS", "SMAA", "SMAALumaEdgeDetectionPS", 63, 58, 320, 240, {Colour(42, 0)}},
        {5, 1, "SMAA", "SMAAEdgeDetectionVS", "SMAA", "SMAAColorEdgeDetectionPS", 63, 58, 320, 240, {Colour(42, 0)}},
        {5, 2, "SMAA", "SMAAEdgeDetectionVS", "SMAA", "SMAADepthEdgeDetectionPS", 63, 58, 320, 240, {Depth(11)}},
        {5, 3, "SMAA", "SMAABlendingWeightCalculationVS", "SMAA", "SMAABlendingWeightCalculationPS", 64, 59, 320,
         240, {Colour(63), {smaa->GetAreaTexture(), 2}, {smaa->GetSearchTexture(), 1}}},
        {5, 4, "SMAA", "SMAANeighborhoodBlendingVS", "SMAA", "SMAANeighborhoodBlendingPS", 65, 60, 320, 240,
         {Colour(42, 0), Colour(64, 0)}},
    };
    // The counts 4, 1, 4 and 5 add up to the 14 rows, which makes the table complete: the loop
    // below looks up a pass per row and would not notice an extra pass.
    for (int32_t type : {10, 14, 12, 5})
        EXPECT_EQ(manager->FindTechnique(type)->GetPassCount(), type == 5 ? 5 : type == 14 ? 1 : 4) << type;
    // Next pass index per technique type. The size of 15 follows from 14 being the highest type in
    // the table; a row with a higher type needs a larger array.
    int32_t index[15] = {};
    for (const Row& row : rows) {
        CompositionTechnique* technique = manager->FindTechnique(row.type);
        const std::string what = std::string(technique->GetName()) + " pass " + std::to_string(index[row.type]);
        CompositionPass* pass = technique->GetPass(index[row.type]++);
        ASSERT_NE(pass, nullptr) << what;
        ExpectPassTarget(pass, {row.passId, row.channel, row.cameraSlot, row.width, row.height}, what);
        EXPECT_EQ(pass->GetVertexShaderFile(), row.vsFile) << what;
        EXPECT_EQ(pass->GetVertexShaderEntry(), row.vsEntry) << what;
        EXPECT_EQ(pass->GetPixelShaderFile(), row.psFile) << what;
        EXPECT_EQ(pass->GetPixelShaderEntry(), row.psEntry) << what;
        ExpectInputs(pass, row.inputs, what);
    }
}

TEST_F(PostTechniquesIITest, BlendWeightPassUnderAnotherTechniqueBindsTheEdgesOnly) {
    // The owner here has type 7 and is not an SMAATechnique, so there are no lookup textures to
    // take. The pass must then bind its edge image alone, where the pass table expects three
    // inputs.
    testsupport::TestCompositionTechnique other(7, {});
    auto* pass = new BlendWeightCalculationPass(&other);
    pass->SetTarget(64, 59, 16, 16);
    other.AddPass(pass, -1);
    ExpectInputs(pass, {Colour(63)}, "blend weights under another technique");
}

// The half-size light image truncates odd sizes; the pixel size follows the display mode, not
// the size of the image the technique receives.
TEST_F(PostTechniquesIITest, SizesAndThePixelSizeDefinitionFollowTheDisplayMode) {
    UseFullHd();
    // A decoy: were the pixel size taken from this image, the definition below would read 1.0 /
    // 640 and 1.0 / 480.
    SizedTexture(11, 640, 480);
    CompositorManager* manager = Create();
    Add(manager, {12, 5});
    EXPECT_EQ(manager->FindTechnique(12)->GetPass(0)->GetWidth(), 960u);
    EXPECT_EQ(manager->FindTechnique(12)->GetPass(0)->GetHeight(), 540u);
    const auto* smaa = dynamic_cast<SMAATechnique*>(manager->FindTechnique(5));
    ASSERT_NE(smaa, nullptr);
    // The whole map is compared, so an additional definition fails the test just as a missing or
    // changed one does.
    const std::map<std::string, std::string> expected = {
        {"SMAA_PIXEL_SIZE", "float2(1.0 / 1920, 1.0 / 1080)"},
        {"SMAA_PRESET_HIGH", "1"},
    };
    EXPECT_EQ(smaa->GetDefines(), expected);
    // The passes compile with the technique's definitions; a pass with a set of its own would use
    // another pixel size or preset than its neighbours.
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(smaa->GetPass(i)->GetDefines(), expected) << "pass " << i;
    EXPECT_EQ(SMAA_PixelSizeText(1280, 720), "float2(1.0 / 1280, 1.0 / 720)");
    EXPECT_EQ(std::string(kSMAAPresets[smaa->GetPresetIndex()]), "SMAA_PRESET_HIGH");
}

// Xor comes before the multiplication and the product wraps modulo 2^64. The digest checked
// further down depends on both constants and on this order, so a change here means computing that
// digest anew.
uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
    uint64_t hash = 1469598103934665603ull;
    for (uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
    return hash;
}

TEST_F(PostTechniquesIITest, LookupTablesHoldTheOrthogonalCoverage) {
    const std::vector<uint8_t> area = MadeLookupTextures().area;
    ASSERT_EQ(area.size(), size_t(kSMAAAreaPitch) * size_t(kSMAAAreaHeight));
    // Texel (x, y) of sub-table s: bytes (above, below) at ((s * 80 + y) * 160 + x) * 2.
    auto at = [](int32_t sub, int32_t p1, int32_t p2, int32_t i, int32_t j) {
        // p1 picks a 16-texel column block and p2 a 16-texel row block, while i and j are the
        // distances to the two ends inside that block. For sub 6, p1 1, p2 3 and i = j = 0 this is
        // row 528, column 16: (528 * 160 + 16) * 2 = 168992.
        return (size_t(sub * 80 + p2 * 16 + j) * size_t(kSMAAAreaWidth) + size_t(p1 * 16 + i)) * 2;
    };
    struct Case {
        int32_t p1, p2, i, j;
        int above, below;
        const char* what;
    };
    // Coverage is scaled to a byte: a quarter is 0.25 * 255, about 64, and an eighth about 32. In
    // the two-pixel case the line falls from half a pixel to 0 over two pixels; across the second
    // it goes from 0.25 to 0, which averages an eighth. The tolerance of 1 allows for rounding.
    const Case cases[] = {
        {0, 0, 3, 5, 0, 0, "no crossing edges: no blending"},
        {1, 0, 0, 0, 0, 64, "one pixel, falling at the left: a quarter below"},
        {3, 0, 0, 0, 64, 0, "one pixel, rising at the left: a quarter above"},
        {1, 3, 0, 0, 32, 32, "one-pixel Z: an eighth each side"},
        {3, 3, 0, 0, 64, 0, "one-pixel U: both halves above"},
        {1, 0, 1, 0, 0, 32, "second of two pixels falling from the left"},
        {4, 4, 2, 2, 0, 0, "crossing both ways at both ends: flat"},
    };
    // Sub-tables 0 and 6 are the first and last of the seven bands, so a generator that fills only
    // the first band is caught here.
    for (const Case& c : cases)
        for (int32_t sub : {0, 6}) {
            const size_t a = at(sub, c.p1, c.p2, c.i, c.j);
            EXPECT_NEAR(area[a], c.above, 1) << c.what << " sub-table " << sub;
            EXPECT_NEAR(area[a + 1], c.below, 1) << c.what << " sub-table " << sub;
        }
    // Mirror symmetry: swapping the ends and the distances gives the same coverage.
    for (int32_t i = 0; i < 16; i += 5)
        for (int32_t j = 0; j < 16; j += 3)
            EXPECT_EQ(area[at(0, 1, 0, i, j) + 1], area[at(0, 0, 1, j, i) + 1]) << i << " " << j;
    // Search steps: the run goes on while the pixels have the edge and nothing crosses it.
    const int advances[16] = {0, 1, 0, 2, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0};
    // Codes 1, 9 and 11 advance one pixel, code 3 advances two and the others stop. The factor 127
    // spreads the steps over a byte: 0, 127 and 254.
    for (int32_t code = 0; code < 16; ++code) EXPECT_EQ(kSMAASearchTable[code], advances[code] * 127) << code;
}

// Diagonal part, from column 80: 3 x 3 blocks (how the staircase ends at its lower and upper end:
// 0 stops, 1 bends horizontal, 2 bends vertical) of sqrt-scaled stair counts to both ends.
TEST_F(PostTechniquesIITest, LookupTablesHoldTheDiagonalCoverage) {
    const std::vector<uint8_t> area = MadeLookupTextures().area;
    ASSERT_EQ(area.size(), size_t(kSMAAAreaPitch) * size_t(kSMAAAreaHeight));
    auto at = [](int32_t sub, int32_t x, int32_t y) {
        return (size_t(sub * 80 + y) * size_t(kSMAAAreaWidth) + size_t(x)) * 2;
    };
    // k1 chooses the block across and k2 the block down, offset by the 80 columns of the
    // orthogonal part. For sub 6, k1 2, k2 1, i 1, j 0 the texel is column 113 of row 496, at byte
    // (496 * 160 + 113) * 2 = 158946.
    auto diag = [&](int32_t sub, int32_t k1, int32_t k2, int32_t i, int32_t j) { return at(sub, 80 + k1 * 16 + i, k2 * 16 + j); };
    struct Case {
        int32_t k1, k2, i, j;
        int above, below;
        const char* what;
    };
    const Case cases[] = {
        {0, 0, 2, 3, 32, 32, "inside a staircase: an eighth each side"},
        {1, 2, 0, 1, 32, 32, "lowest stair, bend below: the line goes on through the stair"},
        {0, 1, 3, 0, 0, 32, "top stair, bending into a horizontal edge: the pixel above takes nothing"},
        {2, 1, 1, 0, 0, 32, "top stair of a short staircase bending horizontal"},
        {0, 2, 3, 0, 32, 32, "top stair, bending into a vertical edge"},
    };
    for (const Case& c : cases)
        for (int32_t sub : {0, 6}) {
            const size_t a = diag(sub, c.k1, c.k2, c.i, c.j);
            EXPECT_NEAR(area[a], c.above, 1) << c.what << " sub-table " << sub;
            EXPECT_NEAR(area[a + 1], c.below, 1) << c.what << " sub-table " << sub;
        }
    int unused = 0;
    // Three blocks of 16 fill columns 80 to 127 and rows 0 to 47, hence the limits 128 and 48.
    // Only the first band is scanned here; the equality of the bands has its own check in the next
    // test.
    for (int32_t y = 0; y < 80; ++y)
        for (int32_t x = 80; x < 160; ++x)
            if ((x >= 128 || y >= 48) && (area[at(0, x, y)] != 0 || area[at(0, x, y) + 1] != 0)) ++unused;
    EXPECT_EQ(unused, 0) << "texels outside the nine blocks stay 0";
}

// Every byte of both textures as the technique makes them. The area digest is that of the
// 160 x 560 table of seven identical 80-row bands.
TEST_F(PostTechniquesIITest, LookupTexturesHoldEveryByteOfTheTables) {
    const LookupTextureBytes made = MadeLookupTextures();
    const std::vector<uint8_t>& area = made.area;
    EXPECT_EQ(area.size(), size_t(kSMAAAreaPitch) * size_t(kSMAAAreaHeight));
    // The named cases above explain single texels; this digest pins the rest, so a change of
    // rounding anywhere in the generator shows up.
    EXPECT_EQ(Fnv1a(area), 0xf9f1f08d2622c50full);
    const size_t band = size_t(kSMAAAreaPitch) * 80;
    // The size check above does not end the test, so this guard keeps the iterators inside the
    // vector when the size is wrong.
    if (area.size() == band * 7) {
        for (size_t sub = 1; sub < 7; ++sub)
            EXPECT_TRUE(std::equal(area.begin(), area.begin() + ptrdiff_t(band), area.begin() + ptrdiff_t(sub * band)))
                << "band " << sub;
    }
    // sizeof serves as the element count because the table holds bytes. The texture must hold them
    // in table order with no padding between rows.
    EXPECT_EQ(made.search, std::vector<uint8_t>(kSMAASearchTable, kSMAASearchTable + sizeof kSMAASearchTable));
}

TEST_F(PostTechniquesIITest, DepthOfFieldOrdersTheDistancesAndWritesThemBack) {
    WithoutColourTexturesII();
    CompositorManager* manager = Create();
    Add(manager, {10});
    CompositionTechnique* dof = manager->FindTechnique(10);
    struct Case {
        float in[4];
        float out[4];
    };
    // The first distance is raised to at least 0.01, then a distance smaller than its predecessor
    // becomes the predecessor plus 0.01. With 50, 10, 5, 1 that gives 50.01, 50.02 and 50.03 in
    // turn; with 1, 8, 2, 90 only the 2 changes, to 8.01. Equal distances are left alone.
    const Case cases[] = {
        {{50, 10, 5, 1}, {50, 50.01f, 50.02f, 50.03f}},
        {{0, 2, 3, 4}, {0.01f, 2, 3, 4}},
        {{-5, 0, 3, 4}, {0.01f, 0.02f, 3, 4}},
        {{5, 5, 5, 5}, {5, 5, 5, 5}},
        {{1, 8, 2, 90}, {1, 8, 8.01f, 90}},
    };
    for (const Case& c : cases) {
        DepthOfFiledSetParam(c.in[0], c.in[1], c.in[2], c.in[3], 0.3f);
        // The setter stores the raw distances and Update corrects them, so a reader between the
        // two calls can still see them out of order.
        const DepthOfFieldParams stored = DepthOfField_GetParams();
        EXPECT_EQ(stored.d0, c.in[0]) << "stored as given until the update";
        dof->Update();
        const DepthOfFieldParams p = DepthOfField_GetParams();
        const float got[4] = {p.d0, p.d1, p.d2, p.d3};
        for (int32_t k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(got[k], c.out[k]) << c.in[0] << " D" << k;
    }
}

TEST_F(PostTechniquesIITest, DepthOfFieldFocusValuesFromTheSceneCamera) {
    WithoutColourTexturesII();
    KnownSceneCamera();
    CompositorManager* manager = Create();
    Add(manager, {10});
    CompositionTechnique* dof = manager->FindTechnique(10);
    // near 1, far 101: depth(z) = 101 (z - 1) / (100 z).
    auto hand = [](double z) { return 101.0 * (z - 1.0) / (100.0 * z); };
    DepthOfFiledSetParam(2, 4, 20, 50, 0.3f);
    dof->Update();
    DepthOfFieldFocus f = DepthOfField_GetFocus();
    // The sharp range lies between the second and third distances, and the rates are the
    // reciprocals of the depth spans on either side. Here hand(2) = 0.505, hand(4) = 0.7575,
    // hand(20) = 0.9595 and hand(50) = 0.9898, so the near rate is about 3.96 and the far rate
    // about 33.
    EXPECT_NEAR(f.focusDepthMin, hand(4), 1e-6);
    EXPECT_NEAR(f.focusDepthMax, hand(20), 1e-6);
    EXPECT_NEAR(f.blurRateNear, 1.0 / (hand(4) - hand(2)), 1e-3);
    EXPECT_NEAR(f.blurRateFar, 1.0 / (hand(50) - hand(20)), 1e-3);
    EXPECT_FLOAT_EQ(DepthOfField_DepthOf(4.0f, 1.0f, 101.0f), f.focusDepthMin);

    // Equal distances leave the rate at 1e24: no gradual blur on that side.
    DepthOfFiledSetParam(0.01f, 0.01f, 20, 20, 0.3f);
    dof->Update();
    f = DepthOfField_GetFocus();
    EXPECT_EQ(f.blurRateNear, 1e24f);
    EXPECT_EQ(f.blurRateFar, 1e24f);

    // Both passes that read the focus values see the same ones through their constants.
    CompositorSetConstant(10, "FocusDepthMin", 0.5);
    // A constant set through the compositor is visible at once, without an update, but lasts only
    // until the next one.
    EXPECT_EQ(DepthOfField_GetFocus().focusDepthMin, 0.5f);
    dof->Update();
    // hand(0.01) is -99.99: a distance in front of the near plane gives a negative depth, which is
    // kept and not clamped to 0.
    EXPECT_NEAR(DepthOfField_GetFocus().focusDepthMin, hand(0.01), 1e-3) << "recomputed at the update";

    // Without a camera: near 1 and far 10000.
    m_Channels->Env(11)->SetCamera(nullptr);
    DepthOfFiledSetParam(2, 4, 20, 50, 0.3f);
    dof->Update();
    // About 0.750075 against 0.7575 with the known camera, far enough apart for the tolerance to
    // tell the fallback planes from a stale camera.
    const double noCamera = 10000.0 / 9999.0 * (1.0 - 1.0 / 4.0);
    EXPECT_NEAR(DepthOfField_GetFocus().focusDepthMin, noCamera, 1e-6);
}

TEST_F(PostTechniquesIITest, DepthOfFieldBlurWeightsAndSizes) {
    WithoutColourTexturesII();
    SizedTexture(59, 200, 100);  // the input image (sepia's output)
    // The sizes of 59, 26 and 27 differ in both directions, so a texel size taken from the wrong
    // channel or the wrong axis cannot pass by chance.
    SizedTexture(26, 400, 300);
    SizedTexture(27, 160, 80);
    CompositorManager* manager = Create();
    Add(manager, {6, 10});
    m_Tasks.RunPre();
    CompositionTechnique* dof = manager->FindTechnique(10);
    auto* h = PassOf<DOFHBloomPass>(10, 1);
    auto* v = PassOf<DOFVBloomPass>(10, 2);
    ASSERT_TRUE(h && v);
    struct Case {
        float sd, mean, multiplier;
        int32_t args;  // 5 leaves mean and multiplier to their defaults
    };
    const Case cases[] = {{0.3f, 0.1f, 0.26f, 7}, {0.8f, -0.25f, 0.5f, 7}, {0.5f, 0.1f, 0.26f, 5}};
    for (const Case& c : cases) {
        // The first call plants 7 for mean and multiplier. That shows the five-argument call
        // writes 0.1 and 0.26 itself and does not just leave the earlier values standing.
        if (c.args == 5) {
            DepthOfFiledSetParam(1, 2, 3, 4, 9.0f, 7.0f, 7.0f);
            DepthOfFiledSetParam(1, 2, 3, 4, c.sd);
        } else {
            DepthOfFiledSetParam(1, 2, 3, 4, c.sd, c.mean, c.multiplier);
        }
        const DepthOfFieldParams p = DepthOfField_GetParams();
        EXPECT_EQ(p.mean, c.mean);
        EXPECT_EQ(p.multiplier, c.multiplier);
        dof->Update();
        for (int32_t i = 0; i < kHDRBloomTaps; ++i) {
            // Tap 4 is the centre and neighbours lie 0.25 apart; the mean shifts the curve, so the
            // weights are not symmetric around that tap. For deviation 0.3, mean 0.1 and
            // multiplier 0.26, tap 4 has x = -0.1 and a weight of about 0.327.
            const double x = (i - 4) * 0.25 - c.mean;
            const double expected =
                c.multiplier * std::exp(-x * x / (2.0 * c.sd * c.sd)) / std::sqrt(2.0 * M_PI * c.sd * c.sd);
            EXPECT_NEAR(h->weights[i], expected, 1e-6) << c.sd << " tap " << i;
            EXPECT_EQ(v->weights[i], h->weights[i]) << i;
        }
    }
    // The horizontal pass steps by one over a width and the vertical pass by one over a height.
    // The horizontal one binds channel 26 yet scales by the 200-wide input image.
    EXPECT_EQ(h->size, 1.0f / 200.0f) << "from the input image, not channel 26";
    EXPECT_EQ(v->size, 1.0f / 80.0f) << "from channel 27";
    // The HDR bloom's Gaussian is separate.
    EXPECT_EQ(HDR_GetBloomGaussian().multiplier, 0.2f);
}

TEST_F(PostTechniquesIITest, DepthViewExponentPersistsThroughTheCompositor) {
    CompositorManager* manager = Create();
    Add(manager, {14});
    auto* depth = PassOf<DepthPass>(14, 0);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->exponent, 64.0f);
    CompositorSetConstant(14, "Exponent", 8.0);
    // Unlike the depth-of-field focus values, the exponent is not recomputed, so the value set
    // through the compositor must survive the update.
    manager->FindTechnique(14)->Update();
    EXPECT_EQ(depth->exponent, 8.0f);
}

TEST_F(PostTechniquesIITest, VolumeLightRenderTargetConstantsPerPass) {
    UseFullHd();
    CompositorManager* manager = Create();
    Add(manager, {12});
    manager->FindTechnique(12)->Update();
    auto* draw = PassOf<VLDrawLightPass>(12, 0);
    auto* p1 = PassOf<VLVolumeLightPass>(12, 1);
    auto* p2 = PassOf<VLVolumeLightPass>(12, 2);
    ASSERT_TRUE(draw && p1 && p2);
    // The light image is drawn at half the display size, while the two beam passes that read it
    // render at full size; each pass must report its own target.
    EXPECT_EQ(draw->renderTargetWidth, 960.0f);
    EXPECT_EQ(draw->renderTargetHeight, 540.0f);
    for (VLVolumeLightPass* beam : {p1, p2}) {
        EXPECT_EQ(beam->renderTargetWidth, 1920.0f);
        EXPECT_EQ(beam->renderTargetHeight, 1080.0f);
        EXPECT_EQ(beam->intensity, 2.0f);
        EXPECT_EQ(beam->scaleAttenuation, 20.0f);
        EXPECT_EQ(beam->beamEnabled, 1);
    }
    EXPECT_EQ(PassOf<VLComposePass>(12, 3)->volumeLightIntensity, 1.0f);
}

TEST_F(PostTechniquesIITest, VolumeLightFeedingReachesOnlyThatPlayersPasses) {
    // Without the technique nothing is reached and nothing breaks.
    VolumeLight_SetPlayerOn(0, 0);
    VolumeLight_SetPlayerPoint(1, 0.5f, 0.5f);
    EXPECT_EQ(VolumeLight_GetBeamPass(0), nullptr);

    CompositorManager* manager = Create();
    Add(manager, {12});
    auto* draw = VolumeLight_GetDrawLightPass();
    // Player 0 belongs to pass 1 and player 1 to pass 2, because pass 0 draws the light sources
    // for both players.
    VLVolumeLightPass* beams[2] = {VolumeLight_GetBeamPass(0), VolumeLight_GetBeamPass(1)};
    ASSERT_TRUE(draw && beams[0] && beams[1]);
    EXPECT_EQ(beams[0], PassOf<VLVolumeLightPass>(12, 1));
    EXPECT_EQ(beams[1], PassOf<VLVolumeLightPass>(12, 2));

    VolumeLight_SetPlayerPoint(0, 0.25f, 0.75f);
    VolumeLight_SetLightSourcePos(1, 0.6f, 0.4f);
    VolumeLight_SetPlayerDirection(1, 0.0f, 1.0f);
    VolumeLight_SetPlayerLength(0, 120.0f);
    // The draw-light pass keeps both players side by side, with the suffix 2 for player 1. A fed
    // position reaches this pass as well as the player's beam, through SetPlayerPoint and
    // SetLightSourcePos alike.
    EXPECT_EQ(draw->lightSourcePosX, 0.25f);
    EXPECT_EQ(draw->lightSourcePosY, 0.75f);
    EXPECT_EQ(draw->lightSourcePosX2, 0.6f);
    EXPECT_EQ(draw->lightSourcePosY2, 0.4f);
    EXPECT_EQ(beams[0]->lightSourcePosX, 0.25f);
    EXPECT_EQ(beams[1]->lightSourcePosY, 0.4f);
    EXPECT_EQ(beams[1]->spotLightDirY, 1.0f);
    EXPECT_EQ(beams[0]->spotLightDirY, 0.0f);
    EXPECT_EQ(beams[0]->maxRadius, 120.0f);
    EXPECT_EQ(beams[1]->maxRadius, 0.0f);

    // Player index 2 (or -1) changes nothing.
    for (int32_t player : {2, -1}) {
        // 9 is used nowhere else in this test, so finding it in a field would prove that an
        // out-of-range index got through.
        VolumeLight_SetBeamEnabled(player, 0);
        VolumeLight_SetSpotDirection(player, 9.0f, 9.0f);
        VolumeLight_SetLightSourcePos(player, 9.0f, 9.0f);
        VolumeLight_SetMaxRadius(player, 9.0f);
    }
    for (VLVolumeLightPass* beam : beams) {
        EXPECT_EQ(beam->beamEnabled, 1);
        EXPECT_NE(beam->spotLightDirX, 9.0f);
        EXPECT_NE(beam->lightSourcePosX, 9.0f);
        EXPECT_NE(beam->maxRadius, 9.0f);
    }
    EXPECT_NE(draw->lightSourcePosX, 9.0f);
    EXPECT_NE(draw->lightSourcePosX2, 9.0f);

    // Light-source names through the compositor reach the draw-light pass only.
    CompositorSetConstant(12, "gLightSourcePosX", 0.125);
    // Setting the constant by name bypasses the feeding functions, so the draw-light pass and the
    // beam now hold different positions for player 0.
    EXPECT_EQ(draw->lightSourcePosX, 0.125f);
    EXPECT_EQ(beams[0]->lightSourcePosX, 0.25f);
    CompositorSetConstant(12, "gIntensity", 5.0);
    CompositorSetConstant(12, "gVolumeLightIntensity", 3.0);
    manager->FindTechnique(12)->Update();
    EXPECT_EQ(beams[0]->intensity, 5.0f);
    EXPECT_EQ(beams[1]->intensity, 2.0f) << "the first pass with the name";
    EXPECT_EQ(PassOf<VLComposePass>(12, 3)->volumeLightIntensity, 3.0f);

    // The references go with the technique.
    manager->RemoveTechnique(12);
    // The getters must return null once the passes are gone, or later feeding calls would write
    // through dangling pointers.
    EXPECT_EQ(VolumeLight_GetDrawLightPass(), nullptr);
    EXPECT_EQ(VolumeLight_GetBeamPass(0), nullptr);
    EXPECT_EQ(VolumeLight_GetBeamPass(1), nullptr);
}

TEST_F(PostTechniquesIITest, ASwitchedOffBeamDrawsWithRadiusZeroUntilSwitchedOn) {
    CompositorManager* manager = Create();
    Add(manager, {12});
    CompositionTechnique* vl = manager->FindTechnique(12);
    VLVolumeLightPass* beam = VolumeLight_GetBeamPass(1);
    ASSERT_NE(beam, nullptr);
    // The value uploaded for "gMaxRadius": the constants take their slots in name order
    // (gIntensity, gLightSourcePosX, gLightSourcePosY, gMaxRadius, ...).
    auto uploadedRadius = [&]() { return beam->GetProgram().pixelValues[3]; };
    VolumeLight_SetMaxRadius(1, 300.0f);
    vl->Update();
    // Index 3 is the fourth name in that order. A new constant that sorts before gMaxRadius would
    // move the radius to another slot and this helper would read the wrong value.
    EXPECT_EQ(uploadedRadius(), 300.0f);

    // Frame 1: switched off, then a radius fed later in the same frame.
    VolumeLight_SetBeamEnabled(1, 0);
    VolumeLight_SetMaxRadius(1, 300.0f);
    // Frame 2.
    vl->Update();
    // The switch outranks the radius fed after it in the same frame: 300 was set last, yet 0 is
    // uploaded.
    EXPECT_EQ(uploadedRadius(), 0.0f);
    // A switched-off beam is still a normal pass with its light image bound; only the zero radius
    // takes its effect away.
    ExpectInputs(beam, {Colour(39)}, "switched-off beam");
    // The field itself is 0 as well, so the earlier 300 is gone. That is why the test feeds a new
    // radius after switching the beam on.
    EXPECT_EQ(beam->maxRadius, 0.0f);
    EXPECT_EQ(VolumeLight_GetBeamPass(0)->maxRadius, 0.0f) << "never fed";

    // Switched on: a fed radius counts again.
    VolumeLight_SetBeamEnabled(1, 1);
    VolumeLight_SetMaxRadius(1, 250.0f);
    vl->Update();
    EXPECT_EQ(uploadedRadius(), 250.0f);
    ExpectInputs(beam, {Colour(39)}, "switched-on beam");
    EXPECT_EQ(beam->maxRadius, 250.0f);
}

TEST_F(PostTechniquesIITest, MissingLightTextureBindsNullLogsOnceAndTriesAgain) {
    VLDrawLightPass* draw = VolumeLightDrawPass();
    ASSERT_NE(draw, nullptr);
    // Started before the first draw, since that is when the message appears.
    testsupport::PrintCapture capture;
    for (int32_t frame = 0; frame < 3; ++frame) {
        draw->Draw();
        // The count stays at one over three frames: a draw replaces its input and does not append
        // another.
        ASSERT_EQ(draw->GetInputCount(), 1);
        EXPECT_EQ(draw->GetInput(0).texture, nullptr);
    }
    const std::string text = capture.Text();
    const std::string line = "no texture 0 in model 5 of bank 12";
    ASSERT_NE(text.find(line), std::string::npos) << text;
    // The second search starts one character past the first hit, so finding nothing means the line
    // occurs exactly once in three frames.
    EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos) << "logged once: " << text;
    EXPECT_EQ(draw->GetLightTexture(), nullptr);
}

TEST_F(PostTechniquesIITest, LightTextureIsTextureZeroOfTheBankedModel) {
    LoadLightBank(true);
    ASSERT_NE(LightModelUnit(), nullptr);
    VLDrawLightPass* draw = VolumeLightDrawPass();
    ASSERT_NE(draw, nullptr);
    testsupport::PrintCapture capture;
    draw->Draw();
    KaTextureSurface* light = draw->GetLightTexture();
    ASSERT_NE(light, nullptr);
    // The surface is compared by its unit, which ties it to the texture inside the loaded model;
    // the bound input below must be this very surface.
    EXPECT_EQ(light->GetUnit(), LightModelUnit());
    ASSERT_EQ(draw->GetInputCount(), 1);
    EXPECT_EQ(draw->GetInput(0).texture, light);
    EXPECT_EQ(draw->GetInput(0).addressing, 3);
    EXPECT_EQ(draw->GetInput(0).filter, 2);
    // A second draw must return the same surface. Taking a new one per frame would change the
    // pointer.
    draw->Draw();
    EXPECT_EQ(draw->GetLightTexture(), light) << "taken once and kept";
    EXPECT_EQ(capture.Text().find("no texture 0"), std::string::npos) << capture.Text();
}

TEST_F(PostTechniquesIITest, LightTextureOfATexturelessModelCountsAsMissing) {
    LoadLightBank(false);
    // Confirms that the model itself did load, so the null texture below comes from the model
    // having none and not from a missing bank.
    ASSERT_NE(DataMgr_GetModel(kVolumeLightBank, kVolumeLightModel), nullptr);
    VLDrawLightPass* draw = VolumeLightDrawPass();
    ASSERT_NE(draw, nullptr);
    testsupport::PrintCapture capture;
    draw->Draw();
    EXPECT_EQ(draw->GetLightTexture(), nullptr);
    ASSERT_EQ(draw->GetInputCount(), 1);
    EXPECT_EQ(draw->GetInput(0).texture, nullptr);
    EXPECT_NE(capture.Text().find("no texture 0 in model 5 of bank 12"), std::string::npos) << capture.Text();
}

TEST_F(PostTechniquesIITest, ALightBankLoadedLaterIsFoundOnTheNextFrame) {
    VLDrawLightPass* draw = VolumeLightDrawPass();
    ASSERT_NE(draw, nullptr);
    {
        // Swallows the expected message of the failed first draw; the inner block ends the capture
        // before the bank is loaded.
        testsupport::PrintCapture quiet;
        draw->Draw();
    }
    EXPECT_EQ(draw->GetInput(0).texture, nullptr);
    // The same pass object sees the bank appear between two draws. A failed lookup must therefore
    // not be remembered as final, even though its message is logged once.
    LoadLightBank(true);
    draw->Draw();
    ASSERT_NE(draw->GetLightTexture(), nullptr);
    EXPECT_EQ(draw->GetLightTexture()->GetUnit(), LightModelUnit());
    EXPECT_EQ(draw->GetInput(0).texture, draw->GetLightTexture());
}

}  // namespace
}  // namespace compositortest
