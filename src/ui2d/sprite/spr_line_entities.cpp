#include <utility>

#include "scenegfx/prim/ka_prim_batch.h"
#include "ui2d/sprite/spr_draw_common.h"
#include "ui2d/sprite/spr_entity.h"

namespace spr {

namespace {
std::vector<ui2d::Vec3> BoxCorners(const BoxParam& box) {
    return {{box.x, box.y, 0.0f},
            {box.x + box.width, box.y, 0.0f},
            {box.x + box.width, box.y + box.height, 0.0f},
            {box.x, box.y + box.height, 0.0f}};
}
}  // namespace

PointsEntity::PointsEntity(std::vector<ui2d::Vec3> points, int32_t blend, ui2d::Color4 colour, int32_t layout)
    : m_Points(std::move(points)), m_Blend(blend), m_Colour(colour), m_Layout(layout) {}

void PointsEntity::Draw() {
    for (ui2d::Vec3& p : m_Points) ConvertLayoutPoint(m_Layout, &p.x, &p.y);
    KaPrimSetBlendMode(BatchBlendMode(m_Blend));
    KaPrimSetTexAddress(3);
}

Line::Entity::Entity(const LineParam& param) : PointsEntity(param.points, param.blend, param.colour, param.layout) {}
Lines::Entity::Entity(const LineParam& param) : PointsEntity(param.points, param.blend, param.colour, param.layout) {}
LineBox::Entity::Entity(const BoxParam& param)
    : PointsEntity(BoxCorners(param), param.blend, param.colour, param.layout) {}
Rect::Entity::Entity(const BoxParam& param)
    : PointsEntity(BoxCorners(param), param.blend, param.colour, param.layout) {}

}  // namespace spr
