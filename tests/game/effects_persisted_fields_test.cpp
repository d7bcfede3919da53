// The persisted field names of the effect components, the mixer family and the music helpers:
// scenes and timelines store them, so they are an interface.

#include "test_world.hpp"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace zoq::game {
namespace {

// Two table-driven tests look types up by name in TypeRegistry and compare what it reports with
// literal tables: first the names of a type's own fields, then the argument kind of its listed
// methods. ownFields reduces the registry's field records to plain names, so that a whole list can
// be compared in one step. Each test registers the types before its first lookup, and so can run
// without the other. A field or method renamed consistently throughout the C++ code still fails
// here, because the tables hold the names as text.
std::vector<std::string> ownFields(const TypeInfo& type) {
  std::vector<std::string> names;
  for (const FieldInfo& f : type.ownFields()) names.push_back(f.name);
  return names;
}

// Odd spellings such as "rangeFrequence" or "siblingsToDisactivate" are part of the stored names.
// Correcting one in both the component and this table would make the test pass, yet leave stored
// scenes with a name that no longer matches.
TEST(EffectsPersistedFields, AreSpelledAsStored) {
  zoq::testing::registerAllTypes();
  struct Case {
    const char* type;
    std::vector<std::string> fields;
  };
  // An empty list is a check as well: "MusicLauncher" must be registered and must report no own
  // fields, so giving it a first field fails its row.
  const Case cases[] = {
      {"WiggleLight", {"needToCallInit", "InitialIntensity", "InitialRange", "activeWiggleRange", "rangeFrequence",
                       "rangeAmplitude", "activeWiggleIntensity", "intensityFrequence", "intensityAmplitude"}},
      {"WiggleEmissive", {"intensityFrequence", "initialIntensity", "intensityAmplitude"}},
      {"IntermittenceEmissive", {"timeSwitch", "colorA", "colorB"}},
      {"StroboscopicLight", {"changeTime"}},
      {"LIGHT_Girophare", {"c_StartColor", "c_EndColor", "f_TimeSwitchLight"}},
      {"randomColorLight", {}},
      {"DecreaseLight", {"f_Light_Value"}},
      {"LightDirectionControl", {"ShaderPropertyColorA", "LightColor", "LightColorBack", "LightAttenuation",
                                 "LightIntensity", "ShaderPropertyVector", "m_Light", "IscontrolByLight", "inverse"}},
      {"LightControlAsset", {"m_Light"}},
      {"EmissionMaterialManager", {"targetsObjects"}},
      {"RimMaterialManager", {"targetsMaterial", "targetObj"}},
      {"StencilWindow", {"siblingsToDisactivate", "boneToPush"}},
      {"StencilMaterialManager", {}},
      {"MaterialPropertyBlockModifier", {"propertyBlocks", "materialIndex"}},
      {"PropertyBlock", {"propertyName", "propertyIndex", "propertyType", "valueColor", "valueFloat", "valueInt",
                         "valueTexture", "valueVector"}},
      {"offsetMaterial", {"scrollSpeedX", "scrollSpeedY", "indexMat", "timeUpdate"}},
      {"CopyMaterials", {"matPath", "ObjSrc"}},
      {"GetEmissionColor", {"lg", "intensityAdd"}},
      {"GetFadeColor", {"image"}},
      {"GetLightParameter", {"m_light", "intensityMul"}},
      {"GetTargetToShader", {}},
      {"SendLightVectorPositionToShader", {"LightColor", "LightIntensity"}},
      {"FogColorChangeWithLight", {"m_Light", "m_FogIntensity", "m_AddColor"}},
      {"ControlAmbientWithLight", {"m_Light", "m_multiplyColor"}},
      {"ControlSkyEmission", {"MatPropertyName", "color"}},
      {"VolumetricCone", {"light", "geometry", "updateShapeInEditor", "updateShapeInGame", "updateColorInEditor",
                          "updateColorInGame", "fresnelPower", "fresnelScale", "rangeFactor", "intensityFactor"}},
      {"AudioMixerBehaviour", {"floatPropertyName", "floatPropertyValue", "curve", "start", "end", "duration", "progress"}},
      {"AudioMixerClip", {"template", "start", "end"}},
      {"AudioMixerMixerBehaviour", {"m_DefaultPropertyName", "m_DefaultFloatPropertyValue", "m_deltaValue",
                                    "m_TrackBinding", "m_FirstFrameHappened", "currentIndex"}},
      {"AudioMixerTrack", {}},
      {"AudioMixerManager", {"audioMixer"}},
      {"MusicLauncher", {}},
      {"VolumetricLight", {"color"}},
  };
  for (const Case& c : cases) {
    const TypeInfo* type = TypeRegistry::find(c.type);
    // Fatal, because the pointer is dereferenced next. The first type that is not found ends the
    // test, and the rows after it are not compared.
    ASSERT_NE(type, nullptr) << c.type;
    // Vector equality covers order and length as well as spelling: a field that is added, dropped
    // or moved fails its row. The check is not fatal, so one run reports all the rows that differ.
    EXPECT_EQ(ownFields(*type), c.fields) << c.type;
  }
}

// Unlike the field test, this one is not exhaustive: a type may have further methods without
// failing, as only the listed ones are looked up.
TEST(EffectsPersistedFields, EventListOperationsAreReachableByName) {
  zoq::testing::registerAllTypes();
  struct Case {
    const char* type;
    const char* method;
    ArgKind arg;
  };
  // The argument kind belongs to the contract along with the name. "ChangeRimColor", for example,
  // takes its colour as a String while its three sibling rows take a Float, so changing a
  // parameter's type fails even if the name stays.
  const Case cases[] = {
      {"WiggleLight", "Init", ArgKind::Float},
      {"DecreaseLight", "DecreaseLighting", ArgKind::None},
      {"EmissionMaterialManager", "ChangeEmissionIntensity", ArgKind::Float},
      {"RimMaterialManager", "ChangeRimDirectionX", ArgKind::Float},
      {"RimMaterialManager", "ChangeRimDirectionY", ArgKind::Float},
      {"RimMaterialManager", "ChangeRimIntensity", ArgKind::Float},
      {"RimMaterialManager", "ChangeRimColor", ArgKind::String},
      {"MaterialPropertyBlockModifier", "ApplyPropertyBlocks", ArgKind::None},
      {"MaterialPropertyBlockModifier", "ClearBlocks", ArgKind::None},
      {"AudioMixerManager", "ResetAllChannels", ArgKind::None},
      {"MusicLauncher", "launchMusicLeft", ArgKind::Object},
      {"MusicLauncher", "launchMusicRight", ArgKind::Object},
      {"MusicLauncher", "launchMusic01", ArgKind::Object},
      {"MusicLauncher", "launchMusic02", ArgKind::Object},
      {"MusicLauncher", "launchMusicLoop", ArgKind::Object},
      {"MusicLauncher", "StopMusic", ArgKind::Object},
  };
  for (const Case& c : cases) {
    const TypeInfo* type = TypeRegistry::find(c.type);
    ASSERT_NE(type, nullptr) << c.type;
    const MethodInfo* method = type->findMethod(c.method);
    // The type was checked first so that findMethod has an object to work on; this second fatal
    // check protects the read of method->arg in the same way.
    ASSERT_NE(method, nullptr) << c.type << "." << c.method;
    EXPECT_EQ(method->arg, c.arg) << c.type << "." << c.method;
  }
}

} // namespace
} // namespace zoq::game
