/*
 * Gives an article its collision body and puts path-driven articles on their carrier.
 * ArticleBody_Create and ArticleBody_Release are a pair: the first returns a reference and starts
 * the article listening, the second undoes both. Nodes and binders made on the way are released
 * locally once their parent keeps them.
 */
#include "objects/articles/article_body.h"

#include "objects/articles/article_object.h"
#include "objects/object_helpers.h"
#include "physics/collision_shape.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"

ArticleCollision* ArticleBody_Create(ArticleObject* article, CollisionShape* shape, EntityObj* entity,
                                     int32_t nodeIndex, const KaVector* offset) {
    // Everything is tested before the first allocation, so a null result leaves nothing to undo.
    if (shape == nullptr || shape->GetLibraryShape() == nullptr || entity == nullptr ||
        entity->GetNode() == nullptr)
        return nullptr;
    D3DXMATRIX start;
    D3DXMatrixIdentity(&start);
    auto* body = new RigidBody(0.0f, shape, start);
    body->SetCollisionCategories(COLLISION_CATEGORY_ARTICLE, 0);
    auto* collision = new ArticleCollision(body, 1, article);
    body->Release();  // the collision keeps it
    EntityNodeBinder* binder = NewEntityNodeBinder(entity, nodeIndex);
    SceneNode* node = binder;
    if (offset != nullptr) {
        KaMatrix local;
        KaMatrixIdentity(&local);
        local.m[12] = offset->x;
        local.m[13] = offset->y;
        local.m[14] = offset->z;
        // The extra node shifts the collision relative to the model node while still moving with
        // it.
        node = NewSceneNodeWithMatrix(binder, local);
    }
    node->Attach(collision);
    if (node != binder) node->Release();  // the binder keeps it
    binder->Release();                    // the entity's node keeps it
    article->ListenToCollision(collision);
    return collision;
}

void ArticleBody_Release(ArticleObject* article, ArticleCollision** collision) {
    // Lets a destructor call this even when the body was never created.
    if (*collision == nullptr) return;
    // This needs a live collision, so it comes before the reference is given up.
    article->StopListeningToCollision(*collision);
    (*collision)->RemoveFromScene();
    GrabablePtr_Reset(collision);
}

void ArticleBody_FollowPath(ArticleObject* article, KaMotion* path) {
    SceneNode* root = SceneMgr_GetRootNode();
    // Without a scene root the article gets neither a carrier nor a path motion.
    if (root == nullptr) return;
    // The carrier must exist first, because the binder below is made on the entity that
    // GetPathEntity returns.
    article->CreatePathEntity(root, path);
    EntityNodeBinder* binder = NewEntityNodeBinder(article->GetPathEntity(), 0);
    binder->Attach(article);
    binder->Release();  // the path carrier's node keeps it
    article->SetPathMotion(path, -1.0f);
}
