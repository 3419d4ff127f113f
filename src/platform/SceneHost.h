#pragma once
// What the element tree and its components ask of whoever hosts the tree (the engine): the canvas's
// size, the camera, the routine runner, and word of each component attached. An interface here, so
// that the tree sits below the engine that owns it and never includes it.

#include "platform/Math.h"

namespace sw {

class Component;
class Engine;
class RoutineRunner;

class SceneHost {
  public:
    // The hosting engine as components reach it (Component::GetEngine).
    virtual Engine& HostEngine() = 0;
    // The root's size in canvas units.
    virtual Vec2 CanvasSize() const = 0;
    // Root canvas space to and from the camera's world space.
    virtual Vec2 RootToWorld(Vec2 root) const = 0;
    virtual Vec2 WorldToRoot(Vec2 world) const = 0;
    virtual RoutineRunner& Routines() = 0;
    // A component was attached to an element of the tree.
    virtual void ComponentAdded(Component& c) = 0;

  protected:
    ~SceneHost() = default;
};

} // namespace sw
