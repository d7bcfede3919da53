#pragma once
// Camera image effects: passes that run after a camera renders (source image in, destination image
// out), the pool of temporary render textures they draw through, shaders with numbered passes and
// the materials made from them, and the record of what a frame's passes did (listed in snapshots
// as "imageEffects"). Nothing is drawn: sizes, formats, draws and releases are what a renderer
// would do. See docs/render-effects.md.

#include "zoq/engine/core/component.hpp"
#include "zoq/engine/core/world.hpp"
#include "zoq/engine/render/materials.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zoq {

class Camera;

enum class RenderTextureFormat : std::uint8_t { Default = 0, DefaultHDR = 1, ARGB32 = 2, ARGBHalf = 3, R8 = 4 };
ZOQ_ENUM_NAMES(RenderTextureFormat, {RenderTextureFormat::Default, "Default"},
               {RenderTextureFormat::DefaultHDR, "DefaultHDR"}, {RenderTextureFormat::ARGB32, "ARGB32"},
               {RenderTextureFormat::ARGBHalf, "ARGBHalf"}, {RenderTextureFormat::R8, "R8"})

/// A texture a camera or a pass draws into: a size, the bits of its depth buffer (0 for none) and a
/// pixel format. A material can sample it like any texture.
class RenderTexture final : public Texture {
  ZOQ_OBJECT(RenderTexture, Texture)
public:
  int depth = 0;
  RenderTextureFormat format = RenderTextureFormat::Default;
  /// Taken from the pool and not yet given back.
  [[nodiscard]] bool isTaken() const { return taken_; }
  /// Its number in the pool (stable for the world's life), 0 for textures made elsewhere.
  [[nodiscard]] int poolId() const { return poolId_; }

private:
  friend class RenderTexturePool;
  bool taken_ = false;
  int poolId_ = 0;
};

/// A shader: its passes are used by number (0 to `passCount` − 1).
///
/// File: {"type": "zoq::Shader", "passCount": 5}; named after the file.
class Shader final : public Asset {
  ZOQ_OBJECT(Shader, Asset)
public:
  int passCount = 1;
  void validateContent(ReadContext& context) override;
};

/// A material made at run time from a shader: named after it, with the shader's name. The caller
/// owns it; it belongs to no scene and is never written with one.
[[nodiscard]] std::unique_ptr<Material> makeMaterial(const Shader& shader);

/// What one image-effect pass did, in order.
struct ImageEffectEvent {
  enum class Kind : std::uint8_t { Take, Draw, Release };
  Kind kind = Kind::Take;
  int texture = 0;  // Take, Release: the pool id; Draw: the destination's (0 for the camera target)
  int source = 0;   // Draw: the source's pool id (0 for the camera image)
  int width = 0;    // Take: the size, depth and format taken
  int height = 0;
  int depth = 0;
  RenderTextureFormat format = RenderTextureFormat::Default;
  int pass = -1;    // Draw: the pass, -1 for a plain copy
  const Material* material = nullptr;
};

/// The record of one effect on one camera in the last rendered frame.
struct ImageEffectRecord {
  Handle<Camera> camera;
  Handle<Component> effect;
  int sourceWidth = 0;
  int sourceHeight = 0;
  std::vector<ImageEffectEvent> events;
  /// Pool ids of the textures the effect had not released when its pass ended (the pool took them
  /// back).
  std::vector<int> unreleased;
  /// Draws refused (a pass number the shader does not have), as messages.
  std::vector<std::string> faults;
};

/// The world's pool of temporary render textures. A texture given back is kept and handed out
/// again for the same size, depth and format, so a steady effect allocates nothing after its first
/// frame.
class RenderTexturePool final : public WorldExtension {
public:
  explicit RenderTexturePool(World&) {}
  static RenderTexturePool& of(World& world) { return world.extension<RenderTexturePool>(); }

  /// A texture of that description, not in use by anyone else until released. Sizes below 1 are
  /// taken as 1.
  RenderTexture* getTemporary(int width, int height, int depth = 0,
                              RenderTextureFormat format = RenderTextureFormat::Default);
  /// Gives a texture back. False, and nothing happens, for null, a texture not taken or not the pool's.
  bool releaseTemporary(RenderTexture* texture);
  [[nodiscard]] std::size_t takenCount() const;
  [[nodiscard]] std::size_t size() const { return textures_.size(); }

private:
  std::vector<std::unique_ptr<RenderTexture>> textures_;
};

/// The pass an image effect runs in: the pool and the draws, recorded.
class ImageEffectPass {
public:
  /// `taken` is scratch storage for the textures the pass takes (emptied here; kept by the caller so
  /// a steady frame allocates nothing).
  ImageEffectPass(World& world, ImageEffectRecord& record, std::vector<RenderTexture*>& taken)
      : world_(world), record_(record), taken_(taken) {
    taken_.clear();
  }
  [[nodiscard]] World& world() const { return world_; }

  RenderTexture* getTemporary(int width, int height, int depth = 0,
                              RenderTextureFormat format = RenderTextureFormat::Default);
  void releaseTemporary(RenderTexture* texture);
  /// Draws `source` into `destination` with `material`'s shader pass `pass` (a plain copy when
  /// `material` is null or `pass` is -1). The material's "_MainTex" is set to the source, as a
  /// shader pass would sample it. A pass the shader does not have is recorded as a fault.
  void blit(RenderTexture& source, RenderTexture& destination, Material* material = nullptr, int pass = -1);
  /// Passes known per shader name (set by `ImageEffectSystem` from the shaders it has seen).
  void setShaderPasses(const Shader* shader) { shader_ = shader; }

private:
  friend class ImageEffectSystem;
  World& world_;
  ImageEffectRecord& record_;
  const Shader* shader_ = nullptr;
  std::vector<RenderTexture*>& taken_;
};

/// Base of the components that process a camera's image. On a camera's object, every enabled
/// image effect runs, in component order, after the camera renders each frame.
class ImageEffect : public Behaviour {
  ZOQ_OBJECT(ImageEffect, Behaviour)
public:
  /// Draws `source` into `destination` (both `source`'s size). The default copies.
  virtual void onRenderImage(ImageEffectPass& pass, RenderTexture& source, RenderTexture& destination);
  /// The shader whose pass numbers this effect's draws use, for checking them (null: unchecked).
  [[nodiscard]] virtual const Shader* effectShader() const { return nullptr; }
  /// Makes sure the world runs image effects (derived classes call it from their own onEnable).
  void onEnable() override;
};

/// A greyscale image effect: while enabled, its camera's image is drawn through `shader` (pass 0),
/// or copied when there is none.
///
/// Scene file: {"type": "GreyscaleEffect", "enabled": false, "shader": "shaders/Greyscale.json",
///              "rampOffset": 0}
class GreyscaleEffect final : public ImageEffect {
  ZOQ_OBJECT(GreyscaleEffect, ImageEffect)
public:
  Handle<Shader> shader;
  /// Shifts the grey ramp (−1..1), set on the material as "_RampOffset".
  float rampOffset = 0.0f;

  void onRenderImage(ImageEffectPass& pass, RenderTexture& source, RenderTexture& destination) override;
  [[nodiscard]] const Shader* effectShader() const override { return shader.get(); }

private:
  std::unique_ptr<Material> material_;
};

/// Runs the image effects of every enabled camera once a frame, after the overlay phase, and keeps
/// the record of the last frame that ran any.
///
/// A camera's image is the eye texture for a camera that targets the eyes while the headset is
/// present (1440 × 1600 per eye times the eye-texture resolution scale, rounded down), the screen
/// otherwise.
class ImageEffectSystem final : public WorldExtension, public FrameSystem {
public:
  static constexpr int kEyeWidth = 1440;
  static constexpr int kEyeHeight = 1600;

  explicit ImageEffectSystem(World& world);
  ~ImageEffectSystem() override;
  ImageEffectSystem(const ImageEffectSystem&) = delete;
  ImageEffectSystem& operator=(const ImageEffectSystem&) = delete;
  static ImageEffectSystem& of(World& world) { return world.extension<ImageEffectSystem>(); }

  void runFrame(World& world) override;
  /// Runs one camera's effects now (what `runFrame` does for each camera), appending to the record.
  void renderCamera(Camera& camera);
  /// The image size of a camera.
  [[nodiscard]] static std::pair<int, int> imageSize(World& world, const Camera& camera);

  [[nodiscard]] std::span<const ImageEffectRecord> lastFrame() const { return {records_.data(), used_}; }
  [[nodiscard]] std::int64_t lastFrameNumber() const { return frame_; }

private:
  World& world_;
  // Records are reused from frame to frame (their lists keep their storage); the first `used_` are
  // this frame's.
  std::vector<ImageEffectRecord> records_;
  std::size_t used_ = 0;
  std::vector<RenderTexture*> taken_;
  std::vector<ImageEffect*> effects_; // reused each frame
  std::int64_t frame_ = 0;
  RenderTexture cameraImage_;
  RenderTexture cameraTarget_;
};

/// Registers the image-effect types and the "imageEffects" snapshot section. Part of
/// registerEngineTypes().
void registerImageEffects();

} // namespace zoq
