/*
 * Answers reference lookups on the 2D cell data with addresses inside the loaded data, without
 * copying elements. A constructor that reads a parameter block keeps a typed pointer to it, or
 * null plus the failed flag when the block does not fit. A lookup tests that pointer, the kind and
 * the index, then the bytes of the one element asked for. The transition essence also edits its
 * entries in place during construction.
 */
#include "effect/core/essence/esc_cell.h"

#include <cstring>

#include "effect/core/essence/qmx_ref_id.h"
#include "effect/core/qmx_qdt_data_control.h"
#include "effect/core/qmx_qdt_layout.h"
#include "framework/memory/arena.h"

namespace {

constexpr uint32_t kCellTagCrop = VoMakeTag("ECCR");
constexpr uint32_t kCellTagCropAnim = VoMakeTag("ECCA");
constexpr uint32_t kCellTagFlat = VoMakeTag("ECUF");
constexpr uint32_t kCellTagGouraud = VoMakeTag("ECUG");
constexpr uint32_t kCellTagArrange = VoMakeTag("ECAR");
constexpr uint32_t kCellTagShotFrame = VoMakeTag("ECSF");
constexpr uint32_t kCellTagTransition = VoMakeTag("ETRA");
constexpr uint32_t kCellTag2dRect = VoMakeTag("E2DR");
constexpr uint32_t kCellTagWork = VoMakeTag("ESWK");
constexpr uint32_t kCellTagHandle = VoMakeTag("EHNW");
constexpr uint32_t kCellTagCoordinates = VoMakeTag("ECOS");
constexpr uint32_t kCellTagTextBox = VoMakeTag("EUTB");

// The offset is 64 bits wide so that a base plus index times size cannot wrap before the test.
// Without the UINT32_MAX limit the cast would turn 0x100000010 into 0x10 and test the wrong bytes.
bool CellHolds(const QmxEssence& essence, uint64_t offset, uint64_t bytes) {
    const QmxQdtDataControl* control = essence.GetControl();
    return control != nullptr && offset <= UINT32_MAX && control->HoldsNodeData(static_cast<uint32_t>(offset), bytes);
}

// Reads the block when it lies inside the data; failed otherwise.
template <class Block>
const Block* CellBlock(QmxEssence& essence, const QmxQdtEssenceRecord* record) {
    // Only the block itself is tested here; what it points to is tested when it is read or looked
    // up.
    if (record == nullptr || !CellHolds(essence, record->parameters.offset, sizeof(Block))) {
        essence.AddFlags(QMX_FLAG_FAILED);
        return nullptr;
    }
    return reinterpret_cast<const Block*>(record->parameters.get());
}

// The sign test refuses indexes from 0x80000000 up, so later casts to int32_t cannot turn
// negative. Upper bounds are not tested here.
bool CellAnswers(uint32_t id, uint32_t kind, uint32_t index) {
    return QmxRefKindOf(id) == kind && static_cast<int32_t>(index) >= 0;
}

}  // namespace

uint8_t* EscCellElement(const QmxEssence& essence, Ptr32<uint8_t> elements, int32_t count, int32_t index,
                        uint32_t elementSize) {
    if (index < 0 || index >= count || !elements) return nullptr;
    // With 24-byte elements at 0x100, index 3 lies at 0x148. Only that element is tested, so a
    // list that runs past the data still answers its leading elements.
    const uint64_t at = elements.offset + uint64_t(index) * elementSize;
    return CellHolds(essence, at, elementSize) ? elements.get() + uint64_t(index) * elementSize : nullptr;
}

EscCellCrop::EscCellCrop(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record)
    : QmxEssence(control, record), m_Block(CellBlock<EscCellCountFirst>(*this, record)) {
    SetTag(kCellTagCrop);
}

uint8_t* EscCellCrop::GetCrop(int32_t index) const {
    return m_Block == nullptr ? nullptr : EscCellElement(*this, m_Block->elements, m_Block->count, index, sizeof(EscCellCropElement));
}

void* EscCellCrop::GetElement(uint32_t id, uint32_t index) {
    return CellAnswers(id, 1, index) ? GetCrop(static_cast<int32_t>(index)) : nullptr;
}

EscCellCropAnim::EscCellCropAnim(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record)
    : QmxEssence(control, record), m_Block(CellBlock<EscCellListFirst>(*this, record)) {
    SetTag(kCellTagCropAnim);
}

void* EscCellCropAnim::GetElement(uint32_t id, uint32_t index) {
    if (m_Block == nullptr || !CellAnswers(id, 2, index)) return nullptr;
    return EscCellElement(*this, m_Block->elements, m_Block->count, static_cast<int32_t>(index), 16);
}

void EscCellCropAnim::ClearElement(void* element) {
    std::memset(element, 0, 16);
}

EscCellUnitList::EscCellUnitList(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record, uint32_t tag,
                                 uint32_t kind, uint32_t elementSize)
    : EscCellUnitCommon(control, record),
      m_Block(CellBlock<EscCellListFirst>(*this, record)),
      m_Kind(kind),
      m_ElementSize(elementSize) {
    SetTag(tag);
}

// The count comes back as stored and may exceed what the data holds, so GetUnit can still answer
// null for an index below it.
int32_t EscCellUnitList::GetUnitCount() const {
    return m_Block == nullptr ? 0 : m_Block->count;
}

const EscCellUnit* EscCellUnitList::GetUnit(int32_t index) const {
    if (m_Block == nullptr) return nullptr;
    return reinterpret_cast<const EscCellUnit*>(
        EscCellElement(*this, m_Block->elements, m_Block->count, index, sizeof(EscCellUnit)));
}

void* EscCellUnitList::GetElement(uint32_t id, uint32_t index) {
    if (m_Block == nullptr || !CellAnswers(id, m_Kind, index)) return nullptr;
    // The index packs two numbers: the upper half is the unit plus one, the lower half the element
    // in that unit. 0x00020003 means unit 1, element 3. An upper half of 0 gives unit -1, which
    // GetUnit refuses.
    const EscCellUnit* unit = GetUnit(static_cast<int32_t>(index >> 16) - 1);
    if (unit == nullptr) return nullptr;
    return EscCellElement(*this, unit->elements, unit->elementCount, static_cast<int32_t>(index & 0xFFFF),
                          m_ElementSize);
}

EscCellUnitFlat::EscCellUnitFlat(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record)
    : EscCellUnitList(control, record, kCellTagFlat, 3, sizeof(EscCellFlatElement)) {}

EscCellUnitGouraud::EscCellUnitGouraud(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record)
    : EscCellUnitList(control, record, kCellTagGouraud, 5, sizeof(EscCellGouraudElement)) {}

EscCellArrange::EscCellArrange(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record)
    : QmxEssence(control, record), m_Block(CellBlock<EscCellArrangeBlock>(*this, record)) {
    SetTag(kCellTagArrange);
}

uint8_t* EscCellArrange::GetRoot() const {
    return m_Block == nullptr ? nullptr : m_Block->root.get();
}

void* EscCellArrange::GetElement(uint32_t id, uint32_t index) {
    if (m_Block == nullptr || !CellAnswers(id, 7, index)) return nullptr;
    if (static_cast<int32_t>(index) >= m_Block->nodeCount) return nullptr;
    int32_t counter = 0;
    return FindNode(GetRoot(), &counter, static_cast<int32_t>(index));
}

uint8_t* EscCellArrange::FindNode(uint8_t* node, int32_t* counter, int32_t target) const {
    if (m_Block == nullptr || m_Block->nodeCount <= 0) return nullptr;
    // The distinct nodes of a sound tree all fit in the data, which bounds the depth as well.
    const QmxQdtDataControl* control = GetControl();
    // The budget is the smaller of the stored count and the number of 52-byte nodes the data has
    // room for. A count of 1000 over 5200 bytes of data allows 100 visits, so a huge count cannot
    // drive the recursion deep.
    uint64_t budget = uint64_t(m_Block->nodeCount);
    const uint64_t fit = control == nullptr ? 0 : control->GetNodeDataLength() / ESC_CELL_ARRANGE_NODE_SIZE;
    if (fit < budget) budget = fit;
    return Walk(node, counter, target, &budget);
}

// Recurses into the first child and loops over the siblings. All levels share the counter and
// budget, so numbering carries on after a subtree: with A holding B and C, and B holding D, the
// order is A 0, B 1, D 2, C 3.
uint8_t* EscCellArrange::Walk(uint8_t* node, int32_t* counter, int32_t target, uint64_t* budget) const {
    while (node != nullptr) {
        // This test has to come before words 1 and 3 are read. A node that fails it ends its own
        // sibling chain with null, and the level above goes on with its next sibling.
        if (*budget == 0 || !CellHolds(*this, arena::OffsetOf(node), ESC_CELL_ARRANGE_NODE_SIZE)) return nullptr;
        --*budget;
        if (*counter == target) return node;
        ++*counter;
        const auto* words = reinterpret_cast<const Ptr32<uint8_t>*>(node);
        if (uint8_t* found = Walk(words[1].get(), counter, target, budget); found != nullptr) return found;
        node = words[3].get();
    }
    return nullptr;
}

EscShotFrame::EscShotFrame(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record)
    : QmxEssence(control, record), m_Block(CellBlock<EscShotFrameBlock>(*this, record)) {
    SetTag(kCellTagShotFrame);
}

void* EscShotFrame::GetElement(uint32_t id, uint32_t index) {
    const uint32_t list = QmxShotFrameListOf(id);
    // The list number indexes the three lists of the block, so anything above 2 must be refused
    // before the access below.
    if (m_Block == nullptr || list > 2 || static_cast<int32_t>(index) < 0) return nullptr;
    const EscCellListFirst& l = m_Block->lists[list];
    return EscCellElement(*this, l.elements, l.count, static_cast<int32_t>(index), 44);
}

EscTransition::EscTransition(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record)
    : QmxEssence(control, record), m_Block(CellBlock<EscCellListFirst>(*this, record)) {
    SetTag(kCellTagTransition);
    Normalise();
}

// Goes down from elements to sub-elements to entries and writes into the loaded data, which
// therefore has to be writable. A second run would change nothing more.
void EscTransition::Normalise() {
    if (m_Block == nullptr) return;
    for (int32_t e = 0; e < m_Block->count; ++e) {
        const uint8_t* element = EscCellElement(*this, m_Block->elements, m_Block->count, e, 12);
        // Ends the loop at the first element outside the data, so a stored count far too large
        // does not keep it running. The inner loops do the same, each ending only its own list.
        if (element == nullptr) break;
        const auto* elementWords = reinterpret_cast<const uint32_t*>(element);
        Ptr32<uint8_t> subList;
        subList.offset = elementWords[1];
        const int32_t subCount = static_cast<int32_t>(elementWords[2]);
        for (int32_t s = 0; s < subCount; ++s) {
            const uint8_t* sub = EscCellElement(*this, subList, subCount, s, 48);
            if (sub == nullptr) break;
            const auto* subWords = reinterpret_cast<const uint32_t*>(sub);
            Ptr32<uint8_t> entries;
            entries.offset = subWords[10];
            const int32_t entryCount = static_cast<int32_t>(subWords[11]);
            for (int32_t n = 0; n < entryCount; ++n) {
                auto* entry = reinterpret_cast<uint32_t*>(EscCellElement(*this, entries, entryCount, n, 40));
                if (entry == nullptr) break;
                if (entry[0] == 2) entry[9] = 0;
            }
        }
    }
}

// A negative count reads as 0, since a plain cast would turn -1 into 4294967295.
uint32_t EscTransition::GetItemCount() const {
    return m_Block == nullptr || m_Block->count < 0 ? 0 : static_cast<uint32_t>(m_Block->count);
}

void* EscTransition::GetElement(uint32_t id, uint32_t index) {
    if (m_Block == nullptr || !CellAnswers(id, 11, index)) return nullptr;
    return EscCellElement(*this, m_Block->elements, m_Block->count, static_cast<int32_t>(index), 12);
}

EscCellCountList::EscCellCountList(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record, uint32_t tag,
                                   uint32_t kind, uint32_t elementSize)
    : QmxEssence(control, record),
      m_Block(CellBlock<EscCellCountFirst>(*this, record)),
      m_Kind(kind),
      m_ElementSize(elementSize) {
    SetTag(tag);
}

// For this lookup the derived lists differ only in the kind and element size given to the
// constructor.
void* EscCellCountList::GetElement(uint32_t id, uint32_t index) {
    if (m_Block == nullptr || !CellAnswers(id, m_Kind, index)) return nullptr;
    return EscCellElement(*this, m_Block->elements, m_Block->count, static_cast<int32_t>(index), m_ElementSize);
}

Esc2dRectCollision::Esc2dRectCollision(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record)
    : EscCellCountList(control, record, kCellTag2dRect, 12, 24) {}

EscHandleWork::EscHandleWork(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record)
    : EscCellCountList(control, record, kCellTagHandle, 14, 12) {}

EscCoordinateSystem::EscCoordinateSystem(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record)
    : EscCellCountList(control, record, kCellTagCoordinates, 16, 28) {}

EscQdtWork::EscQdtWork(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record)
    : QmxEssence(control, record), m_Block(CellBlock<EscQdtWorkBlock>(*this, record)) {
    SetTag(kCellTagWork);
}

void* EscQdtWork::GetElement(uint32_t id, uint32_t index) {
    if (m_Block == nullptr || !CellAnswers(id, 13, index)) return nullptr;
    // There is a single record, so the index chooses nothing: each non-negative index answers the
    // same address.
    return CellHolds(*this, m_Block->record.offset, ESC_CELL_WORK_RECORD_SIZE) ? m_Block->record.get() : nullptr;
}

// Maps no parameter block, so this constructor adds no failed flag of its own.
EscCellUnitTextBox::EscCellUnitTextBox(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record)
    : QmxEssence(control, record) {
    SetTag(kCellTagTextBox);
}
