// The instance skeleton of a structure definition: one attribute or child per "Member".
#include "effect/atre/atr_files.h"
#include "effect/atre/atr_node.h"

namespace {

constexpr char kAtrTemplateLinkName[] = "ATRC_NAME";

// Null when the member has no such attribute, which callers use to tell a missing setting from a
// given one.
const char* AtrMemberText(AtrNode* member, const char* name) {
    AtrAttribute* attribute = member->FindAttribute(name, 0);
    return attribute != nullptr ? attribute->GetString() : nullptr;
}

// The child carries the member's name as an attribute, because its own name may be a type, the
// definition's name or a fixed word.
AtrNode* AtrLinkedChild(AtrNode* instance, const char* childName, const char* memberName) {
    AtrNode* child = AtrNewNode(instance, childName);
    if (child != nullptr) child->AddAttributeText(kAtrTemplateLinkName, memberName);
    return child;
}

// 1 when the pointer member cannot be represented.
int32_t AtrBuildPointer(AtrNode* definition, AtrNode* instance, const char* name, const char* link, int32_t array) {
    if (link == nullptr) return 1;
    // An array of pointers becomes one child named after the member, whatever the link, except
    // that PREV and NEXT are refused.
    if (array != 1) {
        if (atr::NamesEqual(link, "PREV") || atr::NamesEqual(link, "NEXT")) return 1;
        AtrLinkedChild(instance, name, name);
        return 0;
    }
    if (atr::NamesEqual(link, "NAME")) {
        AtrLinkedChild(instance, "NAME_LINK", name);
    } else if (atr::NamesEqual(link, "FILE")) {
        AtrNode* child = AtrNewNode(instance, name);
        if (child != nullptr) {
            child->AddAttributeText("ATRC_FILE", "FILE_NAME");
            child->AddAttributeInt("ATRC_INDEX", 0);
        }
    } else if (atr::NamesEqual(link, "CHILD")) {
        // The child takes the definition's own name, so the structure nests in itself: member
        // "sub" of "Item" gives an "Item" child whose ATRC_NAME is "sub".
        AtrLinkedChild(instance, definition->GetName(), name);
    }
    // Other links of a single pointer, PREV and NEXT among them, add nothing to the instance and
    // still count as representable.
    return 0;
}

// 1 when the member cannot be represented.
int32_t AtrBuildMember(AtrNode* definition, AtrNode* instance, AtrNode* member) {
    const char* type = AtrMemberText(member, "type");
    const char* name = AtrMemberText(member, "name");
    if (type == nullptr || type[0] == '\0' || name == nullptr) return 1;
    // A member is a single value unless its "array" attribute says otherwise; every test below
    // compares with 1.
    int32_t array = 1;
    member->GetAttributeInt("array", &array);
    switch (AtrMemberKind(type)) {
        case ATR_MEMBER_NUMBER: {
            if (array != 1) {
                // A number array is an empty child named after the member; its "default" is not
                // looked at.
                AtrNewNode(instance, name);
                return 0;
            }
            AtrData* fallback = member->GetAttributeData("default");
            // The default is handed over as stored data and not as text. Without one the attribute
            // is the integer 0, for FLOAT members too.
            if (fallback != nullptr)
                instance->AddAttributeAt(name, *fallback, -1);
            else
                instance->AddAttributeInt(name, 0);
            return 0;
        }
        case ATR_MEMBER_STRING: {
            if (array != 1) return 1;
            const char* fallback = AtrMemberText(member, "default");
            instance->AddAttributeText(name, fallback != nullptr ? fallback : "STRING_DATA");
            return 0;
        }
        case ATR_MEMBER_POINTER:
            return AtrBuildPointer(definition, instance, name, AtrMemberText(member, "link"), array);
        // The size starts at 0 and a "default" on such a member has no effect.
        case ATR_MEMBER_ARRAY_SIZE:
            instance->AddAttributeInt(name, 0);
            return 0;
        default:
            // A single structure is named after its type, an array after the member: type "Vec"
            // and name "pos" give a child "Vec", or "pos" when array is 3. ATRC_NAME is "pos" in
            // both cases.
            AtrLinkedChild(instance, array == 1 ? type : name, name);
            return 0;
    }
}

}  // namespace

// Does not fail: any name that is not a known keyword is taken as the name of another structure,
// so a misspelt keyword also ends up as a structure child.
int32_t AtrMemberKind(const char* type) {
    if (atr::NamesEqual(type, "POINTER")) return ATR_MEMBER_POINTER;
    if (atr::NamesEqual(type, "STRING")) return ATR_MEMBER_STRING;
    for (const char* number : {"SINT", "UINT", "FLOAT", "FILE_SIZE", "FILE_INDEX"})
        if (atr::NamesEqual(type, number)) return ATR_MEMBER_NUMBER;
    if (atr::NamesEqual(type, "ARRAY_SIZE")) return ATR_MEMBER_ARRAY_SIZE;
    return ATR_MEMBER_STRUCTURE;
}

// Renames the instance and adds to what it already holds; nothing is removed first. A member that
// cannot be represented sets the result to 1 but does not stop the loop, so the remaining ones are
// still built. Children not named "Member" are passed over. The result is also 0 when either node
// is null.
int32_t AtrBuildTemplate(AtrNode* definition, AtrNode* instance) {
    if (definition == nullptr || instance == nullptr) return 0;
    instance->SetName(definition->GetName());
    int32_t unrepresentable = 0;
    for (AtrNode* member = definition->GetChild(0); member != nullptr; member = member->GetNext())
        if (atr::NamesEqual(member->GetName(), "Member")) unrepresentable |= AtrBuildMember(definition, instance, member);
    return unrepresentable;
}
