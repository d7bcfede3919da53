#pragma once
// The scenario manager's base: where the current scenario lives (its resource folder), reading
// its file, and registering every unique id.

#include "zoq/engine/core/component.hpp"
#include "zoq/game/lighting_scenarios/lss_models.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace zoq {
class GameObject;
}

namespace zoq::game {

namespace detail {
struct CachedScenario;
}

/// Sits on an object that also carries an `LSS_UID`.
class LSS_FrontEndBase : public Behaviour {
  ZOQ_OBJECT(LSS_FrontEndBase, Behaviour)
public:
  /// The scenario file's name in its folder: "mapconfig.txt".
  [[nodiscard]] const std::string& jsonFileName() const { return m_jsonFileName; }
  /// Resource folder of the current scenario, relative to Resources/.
  [[nodiscard]] const std::string& resourceFolder() const { return m_resourceStorageFolder; }
  void setResourceFolder(std::string folder) { m_resourceStorageFolder = std::move(folder); }
  /// Switches on the loader's diagnostic logs.
  [[nodiscard]] bool isVerbose() const { return m_isVerbose; }
  void setVerbose(bool verbose) { m_isVerbose = verbose; }

  /// Resource path of file name `f` in the current folder: `f` without its extension (the text
  /// from the last dot of its last component, unless that dot ends it), joined to the folder by
  /// `JoinResourcePath`. "mapconfig.txt" in "LightMapData_1" gives "LightMapData_1/mapconfig".
  [[nodiscard]] std::string GetJsonResourcePath(std::string_view f) const;
  /// `f` without its extension.
  [[nodiscard]] static std::string_view CutExtension(std::string_view f);
  /// The folder alone when `name` is empty, `name` alone when the folder is empty or `name` starts
  /// with "/", else the two joined by one "/".
  [[nodiscard]] static std::string JoinResourcePath(std::string_view folder, std::string_view name);

  /// Reads and checks the current folder's scenario file. Throws ContentError naming the file and
  /// the place in it when the file is missing or is not a valid scenario, and Error when the folder
  /// is refused; nothing changes then. A file read before and unchanged since is not read again
  /// (the result is shared, and must not be changed).
  std::shared_ptr<const LightingScenarioModel> LoadJsonFile();
  /// Reads and checks the scenario of `folder` now (as `LoadJsonFile()` would), so that a later
  /// `Load(folder)` applies it without reading it: a first switch to a large scenario then costs
  /// no parse. Throws as `LoadJsonFile()` does; changes nothing else, not even the current folder.
  void PreloadScenario(const std::string& folder);
  /// `GenerateUniqueID()` on every `LSS_UID` held in memory (inactive objects and templates too),
  /// in the engine's order. Nothing is redone when no `LSS_UID` was made or destroyed and no
  /// registry entry changed since the last time.
  void RegisterAllUIDs();
  /// The id of the `LSS_UID` on `go`, registering it when needed. Throws Error when `go` has none.
  const std::string& GetUniqueID(GameObject& go) const;

protected:
  /// The scenario of `folder` with what the loader keeps beside it (resolved targets, textures).
  std::shared_ptr<detail::CachedScenario> LoadCachedScenario(const std::string& folder);

  std::string m_jsonFileName = "mapconfig.txt";
  std::string m_resourceStorageFolder = "LightMapData_1";
  bool m_isVerbose = false;
};

} // namespace zoq::game
