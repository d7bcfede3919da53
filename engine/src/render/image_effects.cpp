/*
 * Runs the image effects of each enabled camera as a chain and records what they request; blit()
 * logs a draw and touches no pixels itself. For each frame, runFrame() passes the cameras to
 * renderCamera(), which gives each active effect a source, a destination and an ImageEffectPass to
 * work through. Between effects the image travels in textures lent by the world's
 * RenderTexturePool, while the first source and the last destination belong to the system. The
 * records are later read by writeImageEffects(), which lists passes only if the system has already
 * run in the current frame.
 */
#include "zoq/engine/render/image_effects.hpp"

#include "zoq/engine/core/game_object.hpp"
#include "zoq/engine/core/log.hpp"
#include "zoq/engine/input/input.hpp"
#include "zoq/engine/reflect/snapshot.hpp"
#include "zoq/engine/render/camera.hpp"
#include "zoq/engine/ui/screen.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace zoq {

ZOQ_DEFINE_TYPE(RenderTexture, "zoq::RenderTexture") {
  t.field<&RenderTexture::depth>("depth");
  t.field<&RenderTexture::format>("format");
}

ZOQ_DEFINE_TYPE(Shader, "zoq::Shader") { t.field<&Shader::passCount>("passCount"); }

ZOQ_DEFINE_TYPE(ImageEffect, "zoq::ImageEffect") {}

ZOQ_DEFINE_TYPE(GreyscaleEffect, "zoq::GreyscaleEffect") {
  t.field<&GreyscaleEffect::shader>("shader");
  t.field<&GreyscaleEffect::rampOffset>("rampOffset");
}

// blit() checks pass numbers against passCount and GreyscaleEffect draws with pass 0, so content
// without a single pass is refused as it is read. The scope names the field in the error.
void Shader::validateContent(ReadContext& context) {
  if (passCount < 1) {
    ReadContext::Scope scope(context, "passCount");
    context.fail("a shader has at least one pass");
  }
}

// Both the material's own name and its shader reference come from the shader's name. The caller
// owns the result.
std::unique_ptr<Material> makeMaterial(const Shader& shader) {
  auto material = std::make_unique<Material>(shader.name());
  material->shader = shader.name();
  return material;
}

// --- The pool -------------------------------------------------------------------------------

RenderTexture* RenderTexturePool::getTemporary(int width, int height, int depth, RenderTextureFormat format) {
  // Raised before the search, so a request for 0x0 looks for, and if need be creates, a 1x1
  // texture.
  width = std::max(width, 1);
  height = std::max(height, 1);
  for (const auto& texture : textures_) {
    // Size, depth and format must all match exactly; a larger free texture is not lent in place of
    // a smaller one.
    if (!texture->taken_ && texture->width == width && texture->height == height && texture->depth == depth &&
        texture->format == format) {
      texture->taken_ = true;
      return texture.get();
    }
  }
  auto made = std::make_unique<RenderTexture>();
  made->width = width;
  made->height = height;
  made->depth = depth;
  made->format = format;
  // The id is the list index plus one: the third texture sits at index 2 and gets id 3.
  // releaseTemporary() relies on this to find the slot, so entries must not be reordered or
  // removed.
  made->poolId_ = static_cast<int>(textures_.size()) + 1;
  made->setName("TempBuffer " + std::to_string(made->poolId_) + " " + std::to_string(width) + "x" +
                std::to_string(height));
  made->taken_ = true;
  // The list holds owning pointers, so a texture keeps its address when the list grows, and
  // pointers already lent out stay valid.
  textures_.push_back(std::move(made));
  return textures_.back().get();
}

bool RenderTexturePool::releaseTemporary(RenderTexture* texture) {
  // Refuses null, a second release, and a texture this pool doesn't own. The last test compares
  // addresses because a texture from another pool can carry an id that is in range here.
  if (texture == nullptr || !texture->taken_ || texture->poolId_ < 1 ||
      static_cast<std::size_t>(texture->poolId_) > textures_.size() ||
      textures_[static_cast<std::size_t>(texture->poolId_) - 1].get() != texture) {
    return false;
  }
  // The texture stays in the list for a later getTemporary() call; only the flag changes.
  texture->taken_ = false;
  return true;
}

std::size_t RenderTexturePool::takenCount() const {
  return static_cast<std::size_t>(
      std::count_if(textures_.begin(), textures_.end(), [](const auto& t) { return t->isTaken(); }));
}

// --- A pass ---------------------------------------------------------------------------------

RenderTexture* ImageEffectPass::getTemporary(int width, int height, int depth, RenderTextureFormat format) {
  RenderTexture* texture = RenderTexturePool::of(world_).getTemporary(width, height, depth, format);
  // Remembered so that renderCamera() can take back whatever the effect forgets to release.
  taken_.push_back(texture);
  ImageEffectEvent event;
  event.kind = ImageEffectEvent::Kind::Take;
  event.texture = texture->poolId();
  // Read from the texture, not the arguments, because the pool may have raised the size to 1.
  event.width = texture->width;
  event.height = texture->height;
  event.depth = depth;
  event.format = format;
  record_.events.push_back(event);
  return texture;
}

void ImageEffectPass::releaseTemporary(RenderTexture* texture) {
  // A release the pool refuses leaves no event, so a double release shows up once in the record.
  if (!RenderTexturePool::of(world_).releaseTemporary(texture)) return;
  std::erase(taken_, texture);
  ImageEffectEvent event;
  event.kind = ImageEffectEvent::Kind::Release;
  event.texture = texture->poolId();
  record_.events.push_back(event);
}

void ImageEffectPass::blit(RenderTexture& source, RenderTexture& destination, Material* material, int pass) {
  // The limit comes from the effect's shader, set through setShaderPasses(). With a passCount of
  // 2, passes 0 and 1 go through and pass 2 becomes a fault with no draw. Negative passes, draws
  // without a material and effects without a shader skip the check.
  if (material != nullptr && pass >= 0 && shader_ != nullptr && pass >= shader_->passCount) {
    record_.faults.push_back("pass " + std::to_string(pass) + " of shader '" + shader_->name() + "', which has " +
                             std::to_string(shader_->passCount));
    return;
  }
  // This changes the caller's material and comes after the check, so a refused draw leaves its
  // main texture as it was.
  if (material != nullptr) material->setMainTexture(&source);
  ImageEffectEvent event;
  event.kind = ImageEffectEvent::Kind::Draw;
  event.source = source.poolId();
  event.texture = destination.poolId();
  // Without a material the pass number means nothing and is logged as -1.
  event.pass = material == nullptr ? -1 : pass;
  event.material = material;
  record_.events.push_back(event);
}

// --- Effects --------------------------------------------------------------------------------

void ImageEffect::onRenderImage(ImageEffectPass& pass, RenderTexture& source, RenderTexture& destination) {
  // An effect that doesn't override this copies its image unchanged, so the next one in the chain
  // still receives it.
  pass.blit(source, destination);
}

// The result is dropped: what counts is that the world's ImageEffectSystem exists, since its
// constructor is what adds it to the frame.
void ImageEffect::onEnable() { (void)ImageEffectSystem::of(gameObject().world()); }

void GreyscaleEffect::onRenderImage(ImageEffectPass& pass, RenderTexture& source, RenderTexture& destination) {
  const Shader* effect = shader.get();
  if (effect == nullptr) {
    // With no shader the image is still passed on, so the effect drops out without breaking the
    // chain.
    pass.blit(source, destination);
    return;
  }
  // Created on the first draw that has a shader, then kept for later frames.
  if (!material_) material_ = makeMaterial(*effect);
  // Set on each draw, so a changed rampOffset takes effect the next time the camera renders.
  material_->setFloat("_RampOffset", rampOffset);
  pass.blit(source, destination, material_.get(), 0);
}

// --- The system -----------------------------------------------------------------------------

ImageEffectSystem::ImageEffectSystem(World& world) : world_(world) {
  world_.addFrameSystem(FramePhase::Overlay, this);
  cameraImage_.setName("CameraImage");
  cameraTarget_.setName("CameraTarget");
}

// Undoes the constructor's registration, so the world doesn't keep a pointer to a destroyed
// system.
ImageEffectSystem::~ImageEffectSystem() { world_.removeFrameSystem(this); }

// A camera that renders to a headset eye gets the scaled eye texture size, rounded down and at
// least 1x1; any other camera gets the screen size.
std::pair<int, int> ImageEffectSystem::imageSize(World& world, const Camera& camera) {
  const Headset& headset = world.headset();
  if (headset.present() && camera.stereoTargetEye != StereoTargetEye::None) {
    const float scale = headset.eyeTextureResolutionScale();
    return {std::max(1, static_cast<int>(std::floor(kEyeWidth * scale))),
            std::max(1, static_cast<int>(std::floor(kEyeHeight * scale)))};
  }
  const Screen& screen = Screen::of(world);
  return {screen.width(), screen.height()};
}

void ImageEffectSystem::runFrame(World& world) {
  // Resets the count only when the frame number changes, so a second run within the same frame
  // appends its records to those of the first.
  if (frame_ != world.time().frameCount) {
    used_ = 0;
    frame_ = world.time().frameCount;
  }
  for (Camera* camera : CameraRegistry::of(world).enabled()) renderCamera(*camera);
}

void ImageEffectSystem::renderCamera(Camera& camera) {
  effects_.clear();
  camera.gameObject().getComponents(effects_);
  // Disabled effects leave the chain before it is laid out, so the last one left is the one that
  // writes to the camera target.
  std::erase_if(effects_, [](ImageEffect* c) { return !c->isActiveAndEnabled(); });
  if (effects_.empty()) return;

  const auto [width, height] = imageSize(world_, camera);
  // All cameras share these two textures, so their size is set anew for each camera.
  cameraImage_.width = cameraTarget_.width = width;
  cameraImage_.height = cameraTarget_.height = height;
  RenderTexture* source = &cameraImage_;
  RenderTexturePool& pool = RenderTexturePool::of(world_);
  RenderTexture* between = nullptr; // the image handed from one effect to the next
  for (std::size_t i = 0; i < effects_.size(); ++i) {
    ImageEffect& effect = *effects_[i];
    // Records are reused from frame to frame; the list grows only when a frame needs more than it
    // has.
    if (used_ == records_.size()) records_.emplace_back();
    ImageEffectRecord& record = records_[used_++];
    record.events.clear();
    record.unreleased.clear();
    record.faults.clear();
    record.camera = &camera;
    record.effect = &effect;
    record.sourceWidth = source->width;
    record.sourceHeight = source->height;
    const bool last = i + 1 == effects_.size();
    // Taken straight from the pool, not through the pass, so it is neither logged as a take nor
    // reported as unreleased by the effect.
    RenderTexture* destination =
        last ? &cameraTarget_ : pool.getTemporary(width, height, 0, source->format);
    ImageEffectPass pass(world_, record, taken_);
    pass.setShaderPasses(effect.effectShader());
    // A failing effect is logged and the chain goes on. The events it logged before the throw stay
    // in its record, and its textures are still collected below.
    try {
      effect.onRenderImage(pass, *source, *destination);
    } catch (const std::exception& e) {
      world_.log().error(std::string("image effect on '") + camera.gameObject().name() + "' failed: " + e.what());
    }
    // Textures still taken belong to no one once the pass is over: the pool takes them back.
    for (RenderTexture* leftover : pass.taken_) {
      record.unreleased.push_back(leftover->poolId());
      // Goes to the pool directly because the pass's own releaseTemporary() would erase from the
      // list being walked here.
      pool.releaseTemporary(leftover);
    }
    if (!record.unreleased.empty()) {
      world_.log().warning("image effect " + std::string(effect.type().shortName()) + " on '" +
                           camera.gameObject().name() + "' did not release " +
                           std::to_string(record.unreleased.size()) + " temporary render texture(s)");
    }
    // The effect has now read its source, so that texture can go back. With three effects, the
    // first draws into A, the second reads A and draws into B, then A is freed; the third reads B
    // and draws into the camera target, then B is freed.
    if (between != nullptr) pool.releaseTemporary(between);
    between = last ? nullptr : destination;
    source = destination;
  }
}

// --- Snapshots ------------------------------------------------------------------------------

namespace {

std::string_view formatName(RenderTextureFormat format) {
  for (const auto& [value, name] : zoqEnumNames(format))
    if (value == format) return name;
  // Reached only for a value that has no listed name.
  return "Default";
}

void writeImageEffects(World& world, JsonWriter& writer, WriteContext&) {
  const ImageEffectSystem* system = &ImageEffectSystem::of(world);
  writer.beginObject();
  writer.key("frame");
  writer.value(system == nullptr ? std::int64_t{0} : system->lastFrameNumber());
  writer.key("passes");
  writer.beginArray();
  // If the system hasn't run in this frame, the records are from an earlier one; "passes" is then
  // written as an empty array beside that earlier frame number.
  if (system != nullptr && system->lastFrameNumber() == world.time().frameCount) {
    for (const ImageEffectRecord& record : system->lastFrame()) {
      writer.beginObject();
      writer.key("camera");
      // Written as null if the record's reference no longer yields a camera; the effect below is
      // treated the same way.
      if (const Camera* camera = record.camera.get()) writer.value(snapshotReferenceText(world, *camera, nullptr));
      else writer.null();
      writer.key("effect");
      if (const Component* effect = record.effect.get()) writer.value(snapshotReferenceText(world, *effect, nullptr));
      else writer.null();
      writer.key("source");
      writer.beginArray();
      writer.value(record.sourceWidth);
      writer.value(record.sourceHeight);
      writer.endArray();
      writer.key("events");
      writer.beginArray();
      for (const ImageEffectEvent& event : record.events) {
        writer.beginObject();
        switch (event.kind) {
        case ImageEffectEvent::Kind::Take:
          writer.key("take");
          writer.value(event.texture);
          writer.key("size");
          writer.beginArray();
          writer.value(event.width);
          writer.value(event.height);
          writer.endArray();
          writer.key("depth");
          writer.value(event.depth);
          writer.key("format");
          writer.value(formatName(event.format));
          break;
        case ImageEffectEvent::Kind::Draw:
          writer.key("draw");
          writer.value(event.pass);
          writer.key("from");
          writer.value(event.source);
          writer.key("to");
          writer.value(event.texture);
          writer.key("material");
          if (event.material != nullptr) writer.value(event.material->name());
          else writer.null();
          break;
        case ImageEffectEvent::Kind::Release:
          writer.key("release");
          writer.value(event.texture);
          break;
        }
        writer.endObject();
      }
      writer.endArray();
      writer.key("unreleased");
      writer.beginArray();
      for (int id : record.unreleased) writer.value(id);
      writer.endArray();
      writer.key("faults");
      writer.beginArray();
      for (const std::string& fault : record.faults) writer.value(fault);
      writer.endArray();
      writer.endObject();
    }
  }
  writer.endArray();
  writer.endObject();
}

} // namespace

void registerImageEffects() {
  (void)RenderTexture::staticType();
  (void)Shader::staticType();
  (void)ImageEffect::staticType();
  (void)GreyscaleEffect::staticType();
  // Makes writeImageEffects() the source of the "imageEffects" section.
  registerSnapshotSection("imageEffects", &writeImageEffects);
}

} // namespace zoq
