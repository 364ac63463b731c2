/*
 * Turns constant tables of body pairs, frames and limits into the ten joint rows of one ragdoll
 * kind. The kind's number picks the column of the shoulder and limit tables, so the enum's order
 * and the columns must stay in step. Angles marked with F are multiplied by the factor, those
 * marked with D are not. Frame rotations leave in degrees, tagged as such, while limits leave in
 * radians.
 */
#include "enemy/soldier/e01_ragdoll_joints.h"

#include "enemy/soldier/e01_form.h"

namespace e01_ragdoll_joints {

using Kind = RagdollJointKind;

// An angle in degrees, multiplied by the constraint factor when marked.
struct Angle {
    float degrees;
    bool scaled;
};
// D(90) stays 90 whatever the factor; F(90) with a factor of 0.5 gives 45.
constexpr Angle D(float degrees) {
    return Angle{degrees, false};
}
constexpr Angle F(float degrees) {
    return Angle{degrees, true};
}

struct Frame {
    Angle rotation[3];  // Euler x, y, z for setEulerZYX
    float origin[3];
};

// Each frame is given in its own body's space, and the joint makes the two meet. Joint 1 sits at y
// 0.42 on part 0 and y -0.42 on part 1, so two unturned bodies rest 0.84 apart.
struct Body {
    Kind kind;
    int32_t partA;
    int32_t partB;
    Frame frameA;
    Frame frameB;
};

// Fills table places that E01RagdollJointRows must replace; a joint left with it would pull the
// two bodies' centres together.
constexpr Frame kShoulderPlaceholder{{D(0), D(0), D(0)}, {0, 0, 0}};

// Joint: kind, bodies A - B, frame A, frame B (joint 7's frames and joint 9's frame B by ragdoll).
constexpr Body kBodies[kE01RagdollJointCount] = {
    {Kind::Hinge, 0, 1, {{D(0), D(90), D(0)}, {0, 0.42f, 0}}, {{D(0), D(90), D(0)}, {0, -0.42f, 0}}},
    {Kind::ConeTwist, 1, 2, {{D(0), D(0), D(90)}, {0, 0.57f, 0}}, {{D(0), D(0), D(90)}, {0, -0.3f, 0}}},
    {Kind::ConeTwist, 0, 19, {{D(0), D(0), D(45)}, {0.53f, -0.12f, 0}}, {{D(0), D(0), D(45)}, {0, 0.6f, 0}}},
    {Kind::Hinge, 19, 23, {{D(0), D(90), D(0)}, {0, -0.68f, 0}}, {{D(0), D(90), D(0)}, {0, 0.65f, 0}}},
    {Kind::ConeTwist, 0, 20, {{D(0), D(0), D(-225)}, {-0.53f, -0.12f, 0}},
     {{D(180), D(0), D(-135)}, {0, -0.6f, 0}}},
    {Kind::Hinge, 20, 24, {{D(0), D(90), D(180)}, {0, 0.68f, 0}}, {{D(0), D(90), D(180)}, {0, -0.65f, 0}}},
    {Kind::ConeTwist, 1, 11, kShoulderPlaceholder, kShoulderPlaceholder},
    {Kind::Hinge, 11, 15, {{D(0), D(90), D(180)}, {0, -0.6f, 0}}, {{D(0), D(90), D(180)}, {0, 0.6f, 0}}},
    {Kind::ConeTwist, 1, 12, {{D(0), D(0), D(0)}, {-0.95f, 0.3f, 0}}, kShoulderPlaceholder},
    {Kind::Hinge, 12, 16, {{D(0), D(90), D(0)}, {0, 0.6f, 0}}, {{D(0), D(90), D(0)}, {0, -0.6f, 0}}},
};

// Per ragdoll (death, impact, pinned): joint 7 frame A, joint 7 frame B, joint 9 frame B.
struct Shoulders {
    Frame joint7A;
    Frame joint7B;
    Frame joint9B;
};
// Death's joint 9 frame B holds the only frame angles the factor scales: at 0.5, its 180 and 90
// become 90 and 45. Its origin lies at y -0.35 for death and pinned but at +0.35 for impact.
constexpr Shoulders kShoulders[3] = {
    {{{D(0), D(0), D(180)}, {0.95f, 0.3f, 0}}, {{D(0), D(0), D(90)}, {0, 0.35f, 0}},
     {{D(0), F(180), F(90)}, {0, -0.35f, 0}}},
    {{{D(0), D(0), D(0)}, {0.95f, 0.3f, 0}}, {{D(0), D(180), D(90)}, {0, 0.35f, 0}},
     {{D(0), D(180), D(90)}, {0, 0.35f, 0}}},
    {{{D(0), D(0), D(180)}, {0.95f, 0.3f, 0}}, {{D(0), D(0), D(90)}, {0, 0.35f, 0}},
     {{D(0), D(180), D(90)}, {0, -0.35f, 0}}},
};

// Limits in degrees per joint and ragdoll: a hinge's [low, high]; a cone-twist's swing S (both
// spans) and twist T.
struct Limit {
    Angle first;
    Angle second;
};
// The pinned column holds half the degrees of the death column and no scaled angle. The leg and
// arm hinges bend to one side only, from -90 to 0 or from 0 to 90, to suit the way their frames
// are turned.
constexpr Limit kLimits[kE01RagdollJointCount][3] = {
    {{F(-45), F(90)}, {F(-45), F(90)}, {D(-22.5f), D(45)}},
    {{F(45), F(90)}, {F(45), F(90)}, {D(22.5f), D(45)}},
    {{D(45), D(0)}, {F(45), D(0)}, {D(22.5f), D(0)}},
    {{D(-90), D(0)}, {F(-90), D(0)}, {D(-45), D(0)}},
    {{F(45), D(0)}, {F(45), D(0)}, {D(22.5f), D(0)}},
    {{D(0), D(90)}, {D(0), F(90)}, {D(0), D(45)}},
    {{F(90), D(0)}, {F(90), D(0)}, {D(45), D(0)}},
    {{D(-90), D(0)}, {F(-90), D(0)}, {D(-45), D(0)}},
    {{D(90), D(0)}, {F(90), D(0)}, {D(45), D(0)}},
    {{D(0), D(90)}, {D(0), F(90)}, {D(0), D(45)}},
};

constexpr float kDegreesToRadians = 0.017453292f;
// Softness, bias and relaxation equal the defaults of Bullet's own setLimit calls for hinges and
// cone-twists.
constexpr float kHingeSoftness = 0.9f;
constexpr float kConeSoftness = 1.0f;
constexpr float kBias = 0.3f;
constexpr float kRelaxation = 1.0f;

float Value(const Angle& angle, float factor) {
    return angle.scaled ? angle.degrees * factor : angle.degrees;
}

RagdollJointFrame Convert(const Frame& frame, float factor) {
    RagdollJointFrame out;
    // Tells the builder how to read the rotation. Converting to radians here as well would break
    // that agreement.
    out.form = RagdollFrameForm::EulerDegrees;
    for (int32_t i = 0; i < 3; ++i) {
        out.rotation[i] = Value(frame.rotation[i], factor);
        out.origin[i] = frame.origin[i];
    }
    return out;
}

}  // namespace e01_ragdoll_joints

void E01RagdollJointRows(E01RagdollKind kind, float factor, float threshold,
                         RagdollJointRow (&rows)[kE01RagdollJointCount]) {
    using namespace e01_ragdoll_joints;
    // The number is used as an index without a check, so a new kind needs its own column in both
    // tables first.
    const int32_t column = static_cast<int32_t>(kind);
    // The pinned ragdoll reads no factor.
    const float f = kind == E01RagdollKind::Pinned ? 1.0f : factor;
    const Shoulders& shoulders = kShoulders[column];
    for (size_t i = 0; i < kE01RagdollJointCount; ++i) {
        const Body& body = kBodies[i];
        Frame frameA = body.frameA;
        Frame frameB = body.frameB;
        // The index counts from 0: 6 is joint 7 and 8 is joint 9.
        if (i == 6) {
            frameA = shoulders.joint7A;
            frameB = shoulders.joint7B;
        } else if (i == 8) {
            frameB = shoulders.joint9B;
        }
        RagdollJointRow& row = rows[i];
        // The caller's array arrives unset. The reset gives defaults to the fields not written
        // below, such as a hinge's third limit.
        row = RagdollJointRow{};
        row.slot = static_cast<int32_t>(i);
        row.kind = body.kind;
        row.partA = body.partA;
        row.partB = body.partB;
        row.frameA = Convert(frameA, f);
        row.frameB = Convert(frameB, f);
        const Limit& limit = kLimits[i][column];
        // For death's joint 1 and a factor of 0.5, -45 becomes -22.5 degrees, about -0.393
        // radians.
        const float first = Value(limit.first, f) * kDegreesToRadians;
        const float second = Value(limit.second, f) * kDegreesToRadians;
        const bool cone = body.kind == Kind::ConeTwist;
        if (cone) {
            // One table value serves both swing spans; the twist comes last.
            row.limits[0] = first;
            row.limits[1] = first;
            row.limits[2] = second;
        } else {
            row.limits[0] = first;
            row.limits[1] = second;
        }
        row.softness = cone ? kConeSoftness : kHingeSoftness;
        row.bias = kBias;
        row.relaxation = kRelaxation;
        // The hinges of the death and pinned ragdolls keep the row's default threshold.
        if (cone || kind == E01RagdollKind::Impact) row.breakingThreshold = threshold;
    }
}
