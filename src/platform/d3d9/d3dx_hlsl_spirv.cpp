// Rewrites of glslang's SPIR-V for what Direct3D 9 does and GL needs said in the code: int and
// bool constants held in float registers, and shadow maps read with a comparison.
#include <spirv_cross/spirv.hpp>

#include <algorithm>
#include <map>
#include <set>

#include "platform/d3d9/d3dx_hlsl.h"

namespace d3d9::hlsl {
namespace {

// Two passes over a compiled module, each working on the flat vector of SPIR-V words in place.
// Both cut the stream into instructions with Walk, gather types, names and definitions by id in
// one sweep, then copy the instructions into a new vector, replacing or adding some on the way.
// New ids are drawn from the bound in header word 3, which is written back at the end. The module
// is replaced only once a pass has succeeded, so a refusal leaves its words as they were and
// appends a message to errors.
constexpr size_t kHeaderWords = 5;

// Points into the word vector by offset, so it holds as long as no word is inserted or removed
// there. The passes edit operands in place but put new instructions into a separate output vector.
struct Instruction {
    size_t at;  // first word
    uint32_t op;
    uint32_t words;
};

// The instructions of a module, or false when the stream is damaged.
bool Walk(const std::vector<uint32_t>& words, std::vector<Instruction>* out) {
    // A bare header passes and yields no instructions.
    if (words.size() < kHeaderWords) return false;
    for (size_t at = kHeaderWords; at < words.size();) {
        const uint32_t count = words[at] >> 16;
        // A count of zero would keep the loop on the same word for ever, and one past the end
        // would let later code read outside the vector.
        if (count == 0 || at + count > words.size()) return false;
        out->push_back({at, words[at] & 0xFFFFu, count});
        at += count;
    }
    return true;
}

// SPIR-V packs text four bytes to a word, lowest byte first, and ends it with a zero byte: the
// word 0x00006261 reads as "ab". The scan also ends after count words if no zero byte is met.
std::string LiteralString(const uint32_t* w, size_t count) {
    std::string s;
    for (size_t k = 0; k < count * 4; ++k) {
        const char c = static_cast<char>((w[k / 4] >> (8 * (k % 4))) & 0xFFu);
        if (c == 0) break;
        s += c;
    }
    return s;
}

struct Scalar {
    bool integer = false;  // an int or uint scalar or vector
    bool isUnsigned = false;
    uint32_t vecsize = 1;
};

}  // namespace

// Turns the int and uint members of the constant blocks into floats and converts the value after
// each load, so the rest of the shader still sees integers. turned receives member index ->
// whether the integer was unsigned; it should come in empty, since entries already there would be
// taken for members to turn. After a refusal it may hold members found before the offending one.
bool IntConstantsToFloats(std::vector<uint32_t>* module, std::map<uint32_t, bool>* turned, std::string* errors) {
    std::vector<uint32_t>& words = *module;
    std::vector<Instruction> code;
    if (!Walk(words, &code)) {
        *errors += "error: the compiled shader is damaged\n";
        return false;
    }
    // Filled in the one sweep below, which works because SPIR-V declares a type before a vector of
    // it.
    std::map<uint32_t, Scalar> integers;          // int / uint scalar and vector types
    std::map<uint32_t, uint32_t> floatVectors;    // component count -> float vector type
    uint32_t floatType = 0;
    size_t floatAt = 0;                           // where new float types go
    // Zero means none yet; a real offset is at least kHeaderWords.
    size_t firstType = 0;
    std::map<uint32_t, uint32_t> pointee;         // Uniform pointer type -> pointee
    std::set<uint32_t> blocks;
    std::map<uint32_t, std::vector<uint32_t>> structs;
    std::map<uint32_t, uint32_t> arrays;          // array type -> element type
    std::map<uint32_t, uint32_t> resultType;      // access chain -> its pointer type
    std::map<std::pair<uint32_t, uint32_t>, std::string> memberNames;
    for (const Instruction& i : code) {
        const uint32_t* w = &words[i.at];
        if (i.op >= spv::OpTypeVoid && i.op <= spv::OpTypeForwardPointer && !firstType) firstType = i.at;
        switch (i.op) {
            case spv::OpTypeInt:
                // A signedness word of 0 means unsigned. Widths other than 32 are not recorded, so
                // they stay as they are.
                if (i.words >= 4 && w[2] == 32) integers[w[1]] = {true, w[3] == 0, 1};
                break;
            case spv::OpTypeFloat:
                if (i.words >= 3 && w[2] == 32) {
                    floatType = w[1];
                    // The word after the declaration, the earliest place where a vector of this
                    // float may stand.
                    floatAt = i.at + i.words;
                }
                break;
            case spv::OpTypeVector:
                if (i.words < 4) break;
                if (w[2] == floatType && floatType) floatVectors[w[3]] = w[1];
                // A vector takes its signedness from its component type: a four-component vector
                // of uint is kept as {true, true, 4}.
                if (integers.count(w[2])) integers[w[1]] = {true, integers[w[2]].isUnsigned, w[3]};
                break;
            case spv::OpTypeArray:
                if (i.words >= 4) arrays[w[1]] = w[2];
                break;
            case spv::OpTypeStruct:
                if (i.words >= 2) structs[w[1]].assign(w + 2, w + i.words);
                break;
            case spv::OpTypePointer:
                // Only Uniform pointers matter, as they lead into the constant block; integer
                // pointers to locals must keep their type.
                if (i.words >= 4 && w[2] == spv::StorageClassUniform) pointee[w[1]] = w[3];
                break;
            case spv::OpMemberName:
                if (i.words >= 4) memberNames[{w[1], w[2]}] = LiteralString(w + 3, i.words - 3);
                break;
            case spv::OpDecorate:
                if (i.words >= 3 && w[2] == spv::DecorationBlock) blocks.insert(w[1]);
                break;
            case spv::OpAccessChain:
            case spv::OpInBoundsAccessChain:
                // The chain's result id is what a load names as its pointer, so this leads from a
                // load to the type it reads through.
                if (i.words >= 3) resultType[w[2]] = w[1];
                break;
            default:
                break;
        }
    }
    // Which members turn, and refusals for what has no float form here.
    for (uint32_t block : blocks) {
        const auto members = structs.find(block);
        if (members == structs.end()) continue;
        for (uint32_t m = 0; m < members->second.size(); ++m) {
            const uint32_t type = members->second[m];
            // A plain int or uint, scalar or vector, can be turned. Anything else is only searched
            // for integers below.
            if (integers.count(type)) {
                (*turned)[m] = integers[type].isUnsigned;
                continue;
            }
            // Strips the array levels: int a[4] ends at int and is refused, while float a[4] ends
            // at float and is left alone. For a struct, its members are stripped and tested the
            // same way.
            uint32_t element = type;
            while (arrays.count(element)) element = arrays[element];
            const bool nested = structs.count(element) != 0;
            bool integerInside = integers.count(element) != 0;
            for (uint32_t t : nested ? structs[element] : std::vector<uint32_t>{}) {
                while (arrays.count(t)) t = arrays[t];
                integerInside = integerInside || integers.count(t) != 0;
            }
            if (integerInside) {
                *errors += "error: constant '" + memberNames[{block, m}] +
                           "': int and bool arrays and struct members are not supported; declare them float\n";
                return false;
            }
        }
    }
    // Nothing to turn, so the module is left exactly as it came.
    if (turned->empty()) return true;

    // New float types go after the module's float; when the block or a pointer to be turned is
    // declared before it, after a float of their own ahead of every type.
    size_t firstUse = words.size();
    for (const Instruction& i : code) {
        const bool blockType = i.op == spv::OpTypeStruct && blocks.count(words[i.at + 1]);
        const bool intPointer = i.op == spv::OpTypePointer && i.words >= 4 && words[i.at + 2] == spv::StorageClassUniform &&
                                integers.count(words[i.at + 3]);
        if (blockType || intPointer) firstUse = std::min(firstUse, i.at);
    }
    // Equality is fine: new types go in before the instruction at floatAt. The vectors are
    // forgotten too, since they are built on the float that is declared too late.
    if (floatType && floatAt > firstUse) {
        floatType = 0;
        floatVectors.clear();
    }
    // The bound is one more than the highest id allowed, so taking bound++ gives an id that
    // nothing else uses.
    uint32_t bound = words[3];
    std::vector<uint32_t> newTypes;
    if (!floatType) {
        floatType = bound++;
        newTypes.insert(newTypes.end(), {(3u << 16) | spv::OpTypeFloat, floatType, 32});
        // An integer member was found, so a type exists and firstType is set.
        floatAt = firstType;
    }
    // The float type with as many components as the integer one. A missing vector type is made
    // once, remembered, and queued in newTypes, so a repeated request returns the same id.
    auto floatOf = [&](uint32_t integerType) {
        const uint32_t n = integers[integerType].vecsize;
        if (n == 1) return floatType;
        auto it = floatVectors.find(n);
        if (it == floatVectors.end()) {
            it = floatVectors.emplace(n, bound++).first;
            newTypes.insert(newTypes.end(), {(4u << 16) | spv::OpTypeVector, it->second, floatType, n});
        }
        return it->second;
    };
    // Member types and the Uniform pointers to int components become float ones. Such pointers
    // only reach into the constant block (SM3 has no other uniform storage).
    std::map<uint32_t, uint32_t> turnedPointers;  // pointer type -> the int type it pointed to
    for (uint32_t block : blocks) {
        if (!structs.count(block)) continue;
        for (const Instruction& i : code) {
            if (i.op == spv::OpTypeStruct && i.words >= 2 && words[i.at + 1] == block) {
                for (const auto& [m, isBool] : *turned) {
                    uint32_t& type = words[i.at + 2 + m];
                    // Members follow the two leading words of the struct, hence the + 2. The swap
                    // keeps the instruction's length, so the offsets in code stay right.
                    if (integers.count(type)) type = floatOf(type);
                }
            }
        }
    }
    for (const Instruction& i : code) {
        if (i.op != spv::OpTypePointer || i.words < 4 || words[i.at + 2] != spv::StorageClassUniform) continue;
        const uint32_t target = words[i.at + 3];
        if (!integers.count(target)) continue;
        // The pointer keeps its id and only its target changes, so the access chains that use it
        // need no edit. The old target is kept here to tell the loads what to convert back to.
        turnedPointers[words[i.at + 1]] = target;
        words[i.at + 3] = floatOf(target);
    }
    std::vector<uint32_t> out(words.begin(), words.begin() + kHeaderWords);
    for (const Instruction& i : code) {
        // The queue is complete by now: the loads below ask floatOf only for targets of turned
        // pointers, which the loop above has already asked for.
        if (i.at == floatAt) out.insert(out.end(), newTypes.begin(), newTypes.end());
        const uint32_t* w = &words[i.at];
        if (i.op == spv::OpLoad && i.words >= 4) {
            const auto chain = resultType.find(w[3]);
            if (chain != resultType.end() && turnedPointers.count(chain->second)) {
                const uint32_t intType = turnedPointers[chain->second];
                const uint32_t loaded = bound++;
                // The load gets a fresh id and the conversion takes over the old one, so later
                // uses need no change. With bound at 57, "%20 = OpLoad %int %15" becomes "%57 =
                // OpLoad %float %15" and "%20 = OpConvertFToS %int %57". The conversion drops the
                // fraction: 2.7 gives 2.
                out.insert(out.end(), {(i.words << 16) | spv::OpLoad, floatOf(intType), loaded});
                // Copies the pointer and any memory operands after it, which is why the word count
                // of the old load still fits.
                out.insert(out.end(), w + 3, w + i.words);
                const uint32_t convert = integers[intType].isUnsigned ? spv::OpConvertFToU : spv::OpConvertFToS;
                out.insert(out.end(), {(4u << 16) | convert, w[1], w[2], loaded});
                continue;
            }
        }
        out.insert(out.end(), w, w + i.words);
    }
    // When the float is the last instruction, no instruction starts at floatAt and the loop never
    // adds the types.
    if (floatAt == words.size()) out.insert(out.end(), newTypes.begin(), newTypes.end());
    out[3] = bound;
    *module = std::move(out);
    return true;
}

}  // namespace d3d9::hlsl

namespace d3d9::hlsl {

// Makes the named samplers comparing ones and rewrites their tex2Dproj lookups into
// depth-reference lookups. A name that matches no variable is passed over without an error, and an
// empty list returns before the module is even walked.
bool ComparingSamplers(std::vector<uint32_t>* module, const std::vector<std::string>& names, std::string* errors) {
    if (names.empty()) return true;
    std::vector<uint32_t>& words = *module;
    std::vector<Instruction> code;
    if (!Walk(words, &code)) {
        *errors += "error: the compiled shader is damaged\n";
        return false;
    }
    std::map<uint32_t, std::string> idNames;
    std::map<uint32_t, std::vector<uint32_t>> types;  // type id -> its instruction's words
    std::map<uint32_t, size_t> definition;            // result id -> instruction index
    std::set<uint32_t> undefined;
    for (size_t k = 0; k < code.size(); ++k) {
        const Instruction& i = code[k];
        const uint32_t* w = &words[i.at];
        if (i.op == spv::OpName && i.words >= 3) idNames[w[1]] = LiteralString(w + 2, i.words - 2);
        if ((i.op == spv::OpTypeImage || i.op == spv::OpTypeSampledImage || i.op == spv::OpTypePointer ||
             i.op == spv::OpTypeVector) && i.words >= 2) {
            // Kept with the opcode word, so an operand has the same index here as in the
            // instruction.
            types[w[1]].assign(w, w + i.words);
        }
        // Remembers how vectors were put together, so that a lookup's coordinate can be traced
        // back to the float4 passed in.
        if ((i.op == spv::OpCompositeInsert || i.op == spv::OpCompositeConstruct) && i.words >= 3) definition[w[2]] = k;
        if (i.op == spv::OpUndef && i.words >= 3) undefined.insert(w[2]);
    }
    uint32_t bound = words[3];
    std::map<uint32_t, uint32_t> pointerFor;  // old pointer type -> comparing one
    std::map<uint32_t, std::vector<uint32_t>> newTypesAfter;
    std::map<uint32_t, uint32_t> variables;   // comparing variable -> its sampled image type
    std::set<std::string> found;
    for (const Instruction& i : code) {
        const uint32_t* w = &words[i.at];
        if (i.op != spv::OpVariable || i.words < 4 || w[3] != spv::StorageClassUniformConstant) continue;
        const auto name = idNames.find(w[2]);
        if (name == idNames.end() || std::find(names.begin(), names.end(), name->second) == names.end()) continue;
        // Follows variable -> pointer -> sampled image -> image. These references stay valid while
        // types[] adds empty entries, as std::map does not move its elements; an unknown id gives
        // an empty vector, which the size test below refuses.
        const std::vector<uint32_t>& pointer = types[w[1]];
        const std::vector<uint32_t>& sampled = pointer.size() >= 4 ? types[pointer[3]] : pointer;
        const std::vector<uint32_t>& image = sampled.size() >= 3 && (sampled[0] & 0xFFFFu) == spv::OpTypeSampledImage
                                                 ? types[sampled[2]]
                                                 : sampled;
        if (image.size() < 9 || (image[0] & 0xFFFFu) != spv::OpTypeImage || image[3] != spv::Dim2D) {
            *errors += "error: shadow map '" + name->second + "' must be a sampler2D\n";
            return false;
        }
        // Variables that share a pointer type share one set of new types. The old types are copied
        // rather than edited, because samplers not in names may use them as well.
        if (!pointerFor.count(w[1])) {
            const uint32_t img = bound++, si = bound++, ptr = bound++;
            std::vector<uint32_t> added = image;
            added[1] = img;
            added[4] = 1;  // depth: sampled with a comparison
            added.insert(added.end(), {(3u << 16) | spv::OpTypeSampledImage, si, img});
            added.insert(added.end(), {(4u << 16) | spv::OpTypePointer, ptr, spv::StorageClassUniformConstant, si});
            newTypesAfter[w[1]] = std::move(added);
            pointerFor[w[1]] = ptr;
        }
        // The words queued are the image, then OpTypeSampledImage and its id. For a 9-word image
        // the opcode is at index 9 and the id at index 10, which is image.size() + 1.
        variables[w[2]] = newTypesAfter[w[1]][image.size() + 1];
        found.insert(name->second);
    }
    std::map<uint32_t, bool> loaded;  // loads of a comparing variable
    std::vector<uint32_t> out(words.begin(), words.begin() + kHeaderWords);
    for (const Instruction& i : code) {
        // A copy, so that changing operands here leaves words, which definition still points into,
        // alone.
        std::vector<uint32_t> w(words.begin() + i.at, words.begin() + i.at + i.words);
        if (i.op == spv::OpVariable && i.words >= 4 && variables.count(w[2])) w[1] = pointerFor[w[1]];
        if (i.op == spv::OpLoad && i.words >= 4 && variables.count(w[3])) {
            // The result type of a load must match what the pointer points to, and the variable
            // now points to the comparing sampled image.
            w[1] = variables[w[3]];
            loaded[w[2]] = true;
        }
        // Spans the sampling opcodes, plain, projective and comparing, so that a shadow map read
        // in an unsupported form is refused instead of being passed through.
        const bool sample = i.op >= spv::OpImageSampleImplicitLod && i.op <= spv::OpImageSampleProjDrefExplicitLod;
        if (sample && i.words >= 5 && loaded.count(w[3])) {
            // tex2Dproj(s, p) reaches here as a projective lookup of p with p.w put into p.z, the
            // place of the divisor: the reference is the p.z before that, compared after the same
            // division, as Direct3D 9 compares. The division is made before the lookup, so that
            // the reference is not clamped to the depth range before it is divided.
            const auto insert = definition.find(w[4]);
            const uint32_t* s = insert == definition.end() ? nullptr : &words[code[insert->second].at];
            const std::vector<uint32_t>& vec4 = types[w[1]];
            // Wanted is a one-index insert (6 words) into component 2, which is z. s[4] is then
            // the vector before the insert, with the reference still in its z.
            if (i.op != spv::OpImageSampleProjImplicitLod || !s || (s[0] & 0xFFFFu) != spv::OpCompositeInsert ||
                code[insert->second].words != 6 || s[5] != 2 || vec4.size() < 4) {
                *errors += "error: a shadow map is read with tex2Dproj(sampler, float4) only\n";
                return false;
            }
            // The compiler drops a z that only this lookup reads when the vector is built in the call.
            const auto built = definition.find(s[4]);
            // Seven words make a construct of four components, and word 5 is its z.
            if (built != definition.end() && (words[code[built->second].at] & 0xFFFFu) == spv::OpCompositeConstruct &&
                code[built->second].words == 7 && undefined.count(words[code[built->second].at + 5])) {
                *errors += "error: the depth of a shadow map lookup is lost; pass tex2Dproj a float4 variable\n";
                return false;
            }
            const uint32_t floatType = vec4[2];
            // Traced for p = (1, 2, 3, 4): q is 4, qs is (4, 4, 4, 4), the quotient is (0.25, 0.5,
            // 0.75, 1), and the texel at (0.25, 0.5) is compared with the reference 0.75. The
            // lookup's own float4 type, w[1], serves for qs and the quotient.
            const uint32_t q = bound++, qs = bound++, p = bound++, reference = bound++, result = bound++;
            out.insert(out.end(), {(5u << 16) | spv::OpCompositeExtract, floatType, q, s[4], 3});
            out.insert(out.end(), {(7u << 16) | spv::OpCompositeConstruct, w[1], qs, q, q, q, q});
            out.insert(out.end(), {(5u << 16) | spv::OpFDiv, w[1], p, s[4], qs});
            out.insert(out.end(), {(5u << 16) | spv::OpCompositeExtract, floatType, reference, p, 2});
            // One word longer than the old lookup, for the reference; image operands from word 5
            // on follow unchanged.
            out.insert(out.end(), {((i.words + 1) << 16) | spv::OpImageSampleDrefImplicitLod, floatType, result, w[3], p,
                                   reference});
            out.insert(out.end(), w.begin() + 5, w.end());
            // A comparison yields one float, while the shader expects a float4 under the old id,
            // so the result is repeated in all four components.
            out.insert(out.end(), {(7u << 16) | spv::OpCompositeConstruct, w[1], w[2], result, result, result, result});
            continue;
        }
        out.insert(out.end(), w.begin(), w.end());
        // Right after the old pointer type, everything the copied image refers to is already
        // declared, and the variables that need the new pointer come later.
        if (i.op == spv::OpTypePointer && newTypesAfter.count(w[1])) {
            out.insert(out.end(), newTypesAfter[w[1]].begin(), newTypesAfter[w[1]].end());
        }
    }
    out[3] = bound;
    *module = std::move(out);
    return true;
}

}  // namespace d3d9::hlsl
