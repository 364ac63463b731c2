// The kinematic body of an article's collision: a mass-0 body of the article group on a binder of
// a model node of an entity, wrapped in an ArticleCollision whose hits reach the article.
#pragma once

#include <cstdint>

#include "scenegfx/math/ka_math_types.h"

class ArticleCollision;
class ArticleObject;
class CollisionShape;
class EntityObj;
class KaMotion;

// On a binder at `nodeIndex` of `entity`, under a child node at `offset` when given. The caller
// keeps the returned reference; null without a shape or without the entity's node.
ArticleCollision* ArticleBody_Create(ArticleObject* article, CollisionShape* shape, EntityObj* entity,
                                     int32_t nodeIndex, const KaVector* offset);
// Stops the article listening, removes the collision from the scene and releases the reference.
void ArticleBody_Release(ArticleObject* article, ArticleCollision** collision);
// The path carrier of a path-driven article under the scene root, and the article on a binder at
// its model node 0, following the path from the motion's start.
void ArticleBody_FollowPath(ArticleObject* article, KaMotion* path);
