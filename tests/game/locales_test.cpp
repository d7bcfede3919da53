// Locale selection, localized panels and localized voices: what each reads from the localization
// package, when it waits for it, and what it changes.

#include "test_world.hpp"

#include "zoq/engine/timeline/activation_track.hpp"
#include "zoq/game/locales/global_locales.hpp"
#include "zoq/game/locales/localized_panel.hpp"
#include "zoq/game/locales/localized_voice.hpp"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace zoq::testing {
namespace {

using game::GlobalLocales;
using game::LocaleSprite;
using game::LocalizedAudioClip;
using game::LocalizedPanel;
using game::LocalizedVoice;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Registers English, French and German with the world's localization package but selects none and
// makes no settings, so each test decides when the package becomes ready and with which locale.
// The three Locale pointers are only borrowed here; tests pass them to select() and compare them
// by address.
class LocalesWorld : public TestWorld {
protected:
  LocalesWorld() {
    Localization& l = world().localization();
    en = l.makeLocale("en", "English");
    fr = l.makeLocale("fr", "French");
    de = l.makeLocale("de", "German");
    // Being made by makeLocale does not put a locale in the project's list; this call does. The
    // test with the Italian locale relies on that difference.
    l.setLocales({en, fr, de});
  }

  Localization& localization() { return world().localization(); }
  /// The package made ready with `locale` selected (null: none).
  void ready(Locale* locale) {
    // Selecting before createSettings means that whatever waits for the settings finds the locale
    // in place as soon as they exist. For null the selection is cleared last, so the package ends
    // ready with no locale, whatever createSettings did to the selection.
    localization().select(locale);
    localization().createSettings();
    if (locale == nullptr) localization().clearSelection();
  }

  // The name serves both as the sprite's own name, which the panel logs, and as part of the asset
  // path. Ownership moves to the asset store, and the returned pointer stays usable for as long as
  // the store keeps the sprite.
  Sprite* sprite(const std::string& name) {
    auto made = std::make_unique<Sprite>();
    made->setName(name);
    return static_cast<Sprite*>(world().assets().add("sprites/" + name + ".json", std::move(made)));
  }

  /// An inactive object (fields are set before it is loaded, as in a scene file).
  GameObject& object(const std::string& name) {
    GameObject* made = world().createGameObject(name, &testScene());
    made->setActive(false);
    return *made;
  }

  Locale* en = nullptr;
  Locale* fr = nullptr;
  Locale* de = nullptr;
};

// --- GlobalLocales ----------------------------------------------------------------------------

class GlobalLocalesTest : public LocalesWorld {
protected:
  // Makes a new object and component on each call, and activation starts its routine. The restart
  // test calls this twice and so has two of them in one world; the first has already logged its
  // choice by then and stays silent.
  GlobalLocales& globalLocales() {
    GameObject& o = object("Locales");
    auto* component = o.addComponent<GlobalLocales>();
    o.setActive(true);
    return *component;
  }
  /// Loads a scene and runs up to the end of the frame it loads in.
  void loadScene(const char* name) {
    world().scenes().setBuildList({{name, ""}});
    world().scenes().loadSceneAsync(name, LoadSceneMode::Additive);
    // Steps one frame at a time and stops on the frame in which the scene appears, so callers can
    // check what holds at the end of exactly that frame. The limit of ten frames turns a load that
    // never finishes into a failure instead of an endless loop.
    for (int frame = 0; frame < 10 && world().scenes().sceneByName(name) == nullptr; ++frame) {
      run(1);
      if (world().scenes().sceneByName(name) == nullptr) {
        // While the scene is still absent the settings must be absent too. This ties their
        // creation to the frame of the load and not to some earlier one.
        EXPECT_FALSE(localization().hasSettings());
      }
    }
    // A fatal assertion in a helper returns from the helper only. The calling test goes on, and
    // its own expectations then fail as well.
    ASSERT_NE(world().scenes().sceneByName(name), nullptr);
  }
};

TEST_F(GlobalLocalesTest, WhenLoadedWaitsForThePackageAndLogsItsOwnChoice) {
  // No call to select() follows, so the French in the final log line can only come from this
  // startup locale, taken up when the settings are made.
  localization().setStartupLocale(fr);
  globalLocales();
  run(3);
  EXPECT_THAT(messages(), IsEmpty()) << "the package is not ready";
  loadScene("Loader"); // the package makes its settings at the end of the frame the scene loads in
  EXPECT_TRUE(localization().hasSettings());
  EXPECT_THAT(messages(), IsEmpty()) << "the routine sees the settings from the next frame on";
  run(1);
  // The text before the colon names the locale that was asked for and the text after it the one
  // selected afterwards. A component that merely loads asks for none, which leaves the two spaces.
  EXPECT_THAT(messages(), ElementsAre("Locale set to  : French (fr)"));
}

TEST_F(GlobalLocalesTest, AfterARestartTheRoutinesWaitAgainUntilThePackageIsReady) {
  ready(en);
  globalLocales();
  run(1);
  ASSERT_THAT(messages(), ElementsAre("Locale set to  : English (en)"));
  clearLog();

  // Dropping the settings makes the package not ready but leaves the selection alone: English is
  // still selected four frames later.
  localization().dropSettings(); // what the restart does before it loads the loader scene
  GlobalLocales& next = globalLocales();
  // The request is accepted at once but has to wait for the settings, so neither the log nor the
  // selection changes during the next four frames.
  next.SelectLocale(de);
  run(4);
  EXPECT_THAT(messages(), IsEmpty());
  EXPECT_EQ(localization().selected(), en);
  loadScene("Loader");
  EXPECT_THAT(messages(), IsEmpty());
  run(1);
  // Both waiting routines finish in the same frame, in the order they were started. The load
  // routine therefore still reports English, and the German request is applied after it.
  EXPECT_THAT(messages(), ElementsAre("Locale set to  : English (en)", "Locale set to German (de) : German (de)"));
  EXPECT_EQ(localization().selected(), de);
}

TEST_F(GlobalLocalesTest, SelectingALocaleTheProjectDoesNotListKeepsTheSelection) {
  ready(fr);
  GlobalLocales& g = globalLocales();
  run(1);
  clearLog();
  // Made but never passed to setLocales, so the package knows no such choice.
  Locale* stranger = localization().makeLocale("it", "Italian");
  g.SelectLocale(stranger); // runs at once: the package is ready
  EXPECT_EQ(localization().selected(), fr);
  EXPECT_THAT(messages(LogLevel::Warning), ElementsAre(HasSubstr("Italian (it)")));
  // The request for Italian is reported in the usual form, but the part after the colon shows that
  // French is still selected.
  EXPECT_THAT(messages(LogLevel::Info), ElementsAre("Locale set to Italian (it) : French (fr)"));
}

// --- LocalizedPanel ---------------------------------------------------------------------------

class LocalizedPanelTest : public LocalesWorld {
protected:
  // sprite() needs the world, which the base class has built by the time these members are
  // initialized.
  LocalizedPanelTest() : authored(sprite("Authored")), french(sprite("Panel_FR")), english(sprite("Panel_EN")) {}

  /// A panel object with a sprite renderer showing `authored` at scale 2, and the given records.
  LocalizedPanel& panel(std::vector<LocaleSprite> records, bool withRenderer = true, bool withImage = false) {
    GameObject& o = object("Panel");
    // A scale of 2 tells an untouched panel from an adapted one. A record's factor replaces the
    // scale and does not multiply it: with a factor of 0.5 the tests expect 0.5, not 2 x 0.5 = 1.
    o.transform().setLocalScale({2.0f, 2.0f, 2.0f});
    auto* p = o.addComponent<LocalizedPanel>();
    if (withRenderer) {
      p->spriteRenderer = o.addComponent<SpriteRenderer>();
      p->spriteRenderer->sprite = authored;
    }
    if (withImage) {
      p->uiImage = o.addComponent<Image>();
      p->uiImage->sprite = authored;
    }
    p->sprites = std::move(records);
    // The panel applies its locale while it is being activated, so the renderer, the image and the
    // records must all be filled in before this line.
    o.setActive(true);
    return *p;
  }

  // Reads x alone, which is enough here because the fixture starts with the same scale on all
  // three axes.
  static float scaleOf(const LocalizedPanel& p) { return p.transform().localScale().x; }

  Sprite* authored;
  Sprite* french;
  Sprite* english;
};

TEST_F(LocalizedPanelTest, PicksTheFirstRecordOfTheSelectedLocale) {
  // One row per list of records, all run with French selected. An empty log means that no record
  // was applied, and the row then expects the authored sprite and scale.
  struct Case {
    const char* name;
    std::vector<LocaleSprite> records;
    const char* shown;
    float scale;
    std::vector<std::string> log;
  };
  // The search stops at the first record of the locale, even if that record is useless. In the
  // third row the French record without a sprite hides the good one behind it, and its factor of 3
  // is not applied either, so the panel keeps Authored at scale 2.
  const Case cases[] = {
      {"a record for the locale", {{en, english, 1.0f}, {fr, french, 0.5f}}, "Panel_FR", 0.5f,
       {"Selected Panel_FR from locale French"}},
      {"no record for the locale", {{en, english, 1.0f}, {de, french, 0.5f}}, "Authored", 2.0f, {}},
      {"the first of two records has no sprite", {{fr, nullptr, 3.0f}, {fr, french, 0.5f}}, "Authored", 2.0f, {}},
      {"the first of two records counts", {{fr, english, 1.5f}, {fr, french, 0.5f}}, "Panel_EN", 1.5f,
       {"Selected Panel_EN from locale French"}},
  };
  ready(fr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearLog();
    LocalizedPanel& p = panel(c.records);
    // Two further frames give the panel time to apply the locale once more if it wrongly kept
    // waiting; the log comparison below would show the extra line.
    run(2);
    EXPECT_EQ(p.sprite()->name(), c.shown);
    EXPECT_FLOAT_EQ(scaleOf(p), c.scale);
    // The flag is set only when a record was applied, which is also when something is logged, so
    // the expected log stands for both.
    EXPECT_EQ(p.spriteselected, !c.log.empty());
    // Loading applies it at once and enabling applies it again; the first frame has nothing to do.
    std::vector<std::string> twice = c.log;
    // The first row thus expects "Selected Panel_FR from locale French" two times, while a row
    // without a log still expects nothing.
    twice.insert(twice.end(), c.log.begin(), c.log.end());
    EXPECT_EQ(messages(), twice);
  }
}

TEST_F(LocalizedPanelTest, LoadedBeforeThePackageIsReadyItKeepsItsPictureThenAppliesTheLocaleOnceReady) {
  LocalizedPanel& p = panel({{fr, french, 0.5f}});
  run(3);
  EXPECT_EQ(p.sprite(), authored);
  EXPECT_FLOAT_EQ(scaleOf(p), 2.0f);
  EXPECT_FALSE(p.spriteselected);
  EXPECT_THAT(messages(), IsEmpty());

  // The settings appear without any event reaching the panel. It looks for them itself in its
  // frame update, so the picture changes one frame later and without a new enable.
  ready(fr);
  EXPECT_EQ(p.sprite(), authored) << "nothing listens for the package";
  run(1);
  EXPECT_EQ(p.sprite(), french);
  EXPECT_FLOAT_EQ(scaleOf(p), 0.5f);
  EXPECT_TRUE(p.spriteselected);
}

TEST_F(LocalizedPanelTest, ReadyWithoutALocaleItWaitsForItsNextEnable) {
  LocalizedPanel& p = panel({{fr, french, 0.5f}});
  ready(nullptr);
  // These frames must come before the selection. In them the panel finds the settings ready but no
  // locale, and gives up waiting; that is why selecting French afterwards has no effect until it
  // is enabled again.
  run(2);
  EXPECT_EQ(p.sprite(), authored);
  localization().select(fr);
  run(2);
  EXPECT_EQ(p.sprite(), authored);
  // Switching the object off and on is what makes the panel read the selection again.
  p.gameObject().setActive(false);
  p.gameObject().setActive(true);
  run(1);
  EXPECT_EQ(p.sprite(), french);
}

TEST_F(LocalizedPanelTest, GivesThePictureToTheRendererAndTheImageAndReadsTheRenderersFirst) {
  ready(fr);
  // Checked without running a frame: with the package ready, activation alone hands the sprite to
  // both components.
  LocalizedPanel& both = panel({{fr, french, 1.0f}}, true, true);
  EXPECT_EQ(both.spriteRenderer->sprite.get(), french);
  EXPECT_EQ(both.uiImage->sprite.get(), french);
  // Makes the two components differ, so that the getter shows which one it reads. With a renderer
  // present the image's sprite is ignored.
  both.uiImage->sprite = english;
  EXPECT_EQ(both.sprite(), french);

  LocalizedPanel& imageOnly = panel({{fr, french, 1.0f}}, false, true);
  EXPECT_EQ(imageOnly.sprite(), french);
  imageOnly.uiImage->sprite = english;
  EXPECT_EQ(imageOnly.sprite(), english);

  // A panel with no target must still load and must accept a sprite. The getter then returns null,
  // as the panel keeps no copy of its own.
  LocalizedPanel& neither = panel({{fr, french, 1.0f}}, false, false);
  EXPECT_EQ(neither.sprite(), nullptr);
  neither.setSprite(english); // nothing to give it to
  EXPECT_EQ(neither.sprite(), nullptr);
}

TEST_F(LocalizedPanelTest, ALocaleChangeShowsAtTheNextEnableWithTheNewScaleFactor) {
  ready(en);
  LocalizedPanel& p = panel({{en, english, 1.0f}, {fr, french, 0.5f}});
  run(1);
  ASSERT_EQ(p.sprite(), english);
  localization().select(fr);
  run(3);
  EXPECT_EQ(p.sprite(), english) << "no change is broadcast";
  EXPECT_FLOAT_EQ(scaleOf(p), 1.0f);
  // The second application starts from scale 1, set by the English record, and ends at 0.5.
  // Factors do not build up from one locale to the next.
  p.gameObject().setActive(false);
  p.gameObject().setActive(true);
  run(1);
  EXPECT_EQ(p.sprite(), french);
  EXPECT_FLOAT_EQ(scaleOf(p), 0.5f);
}

// --- LocalizedVoice ---------------------------------------------------------------------------

class LocalizedVoiceTest : public LocalesWorld {
protected:
  LocalizedVoiceTest() {
    e = clip("line1_en");
    f = clip("line1_fr");
    g = clip("line1_de");
    other = clip("music");
  }

  // The samples are mere filler, since the tests tell clips apart by pointer or by name. The asset
  // store takes ownership, as it does for sprites.
  AudioClip* clip(const std::string& name) {
    auto made = AudioClip::fromSamples(std::vector<float>(8, 0.25f), 1, 8);
    made->setName(name);
    return static_cast<AudioClip*>(world().assets().add("audio/" + name + ".wav", std::move(made)));
  }

  /// A timeline whose tracks hold the given clips: an audio track per list, or an activation
  /// track for an empty list.
  void timeline(std::vector<std::vector<AudioClip*>> tracks) {
    auto asset = std::make_unique<TimelineAsset>();
    for (const auto& clips : tracks) {
      std::unique_ptr<TrackAsset> track;
      // An empty list becomes a track whose one clip is not audio, so the voice component has to
      // step over clips of another kind instead of assuming that each can be cast.
      if (clips.empty()) {
        track = std::make_unique<ActivationTrack>();
        TimelineClip shown;
        shown.asset = std::make_unique<ActivationPlayableAsset>();
        track->clips.push_back(std::move(shown));
      } else {
        track = std::make_unique<AudioTrack>();
        double start = 0.0;
        for (AudioClip* c : clips) {
          TimelineClip item;
          // Clips of one track start one second apart, at 0, 1, 2 and so on, and so do not share a
          // start time.
          item.start = start;
          start += 1.0;
          auto playable = std::make_unique<AudioPlayableAsset>();
          playable->clip = c;
          item.asset = std::move(playable);
          track->clips.push_back(std::move(item));
        }
      }
      track->setName("Track" + std::to_string(asset->tracks.size()));
      asset->tracks.push_back(std::move(track));
    }
    // The counter gives each timeline a path of its own, as several tests build more than one in
    // the same world.
    const std::string path = "timelines/Talk" + std::to_string(++timelines_) + ".json";
    asset_ = static_cast<TimelineAsset*>(world().assets().add(path, std::move(asset)));
    director = object("Director").addComponent<TimelinePlayer>();
    director->playOnAwake = true;
    director->wrapMode = WrapMode::Hold;
    director->playableAsset = asset_;
    // Activation comes last because the player starts on awake and builds its graph from the
    // asset, which has to be complete and assigned by then. It also means that the voice component
    // later meets a graph that is already running.
    director->gameObject().setActive(true);
  }

  /// The voice component loaded on its own object, pointed at the director.
  LocalizedVoice& voice(std::vector<LocalizedAudioClip> records) {
    GameObject& o = object("Voice");
    auto* v = o.addComponent<LocalizedVoice>();
    v->_timeline = director;
    v->LocalizedClips = std::move(records);
    // The replacement is done during activation, so tests can look at the timeline straight after
    // this helper returns.
    o.setActive(true);
    return *v;
  }

  /// The audio each clip of each audio track plays, by name.
  std::vector<std::string> playing() const {
    std::vector<std::string> names;
    // Looks at the asset and not at the player, since the asset is where the voice component
    // writes. Names come out in track order, then clip order, with other kinds of clip left out.
    for (const auto& track : asset_->tracks)
      for (const TimelineClip& c : track->clips)
        if (const auto* audio = objectCast<AudioPlayableAsset>(c.asset.get()))
          names.push_back(audio->clip ? audio->clip->name() : "(none)");
    return names;
  }

  // The two lists are paired by position: e is the English recording, f the French and g the
  // German.
  LocalizedAudioClip line() const { return {{en, fr, de}, {e, f, g}}; }

  AudioClip* e = nullptr;
  AudioClip* f = nullptr;
  AudioClip* g = nullptr;
  AudioClip* other = nullptr;
  TimelinePlayer* director = nullptr;
  // Like director, points at what the latest timeline() call made; the world owns both objects.
  TimelineAsset* asset_ = nullptr;
  int timelines_ = 0;
};

TEST_F(LocalizedVoiceTest, AClipAuthoredInOneLanguagePlaysTheSelectedOnesRecording) {
  const struct {
    const char* locale;
    const char* plays;
  } cases[] = {{"fr", "line1_fr"}, {"en", "line1_en"}, {"de", "line1_de"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plays);
    ready(localization().find(c.locale));
    // Each case needs a timeline of its own, because the replacement is written into the asset and
    // would otherwise carry over to the next case.
    timeline({{g}});
    // Taken after the player has started, so the build made by starting is not counted and the
    // difference below is the voice component's alone.
    const std::uint32_t builds = director->graphBuildCount();
    ASSERT_TRUE(director->graphBuilt());
    LocalizedVoice& v = voice({line()});
    EXPECT_THAT(playing(), ElementsAre(c.plays));
    // This holds for German as well, where g is replaced by itself: a clip found in a record
    // counts as replaced even if the recording is the same.
    EXPECT_EQ(director->graphBuildCount(), builds + 1) << "the running graph is rebuilt to play the new clip";
    EXPECT_THAT(v.LocalizedClips, IsEmpty());
    EXPECT_THAT(messages(LogLevel::Warning), IsEmpty());
  }
}

TEST_F(LocalizedVoiceTest, OnlyClipsOfARecordChangeAndTheFirstRecordHoldingAClipDecides) {
  ready(fr);
  AudioClip* f2 = clip("line1_fr_take2");
  timeline({{other, e}, {}, {g}});
  // Positions count within the record, not in the project's list. French stands first in each
  // record here, though it is second in the project, so e becomes f and g becomes f2.
  voice({{{fr, en}, {f, e}}, {{fr, de}, {f2, g}}, {{fr}, {f2}}});
  // "music" is in no record; e is only in the first; g only in the second.
  EXPECT_THAT(playing(), ElementsAre("music", "line1_fr", "line1_fr_take2"));

  // A new timeline is needed because the e of the first one is already replaced. Now e is in both
  // records: the first offers f2 for French, the second f, and f2 wins.
  timeline({{e}});
  voice({{{fr, en}, {f2, e}}, {{fr, en}, {f, e}}});
  EXPECT_THAT(playing(), ElementsAre("line1_fr_take2"));
}

TEST_F(LocalizedVoiceTest, WithNothingToReplaceThePlayerIsNotRebuiltAndTheRecordsAreEmptiedAllTheSame) {
  const struct {
    const char* name;
    std::vector<std::vector<AudioClip*>> tracks;
  } cases[] = {{"no audio tracks", {{}}}, {"no matching clip", {{other}, {}}}};
  ready(fr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    timeline(c.tracks);
    const std::uint32_t builds = director->graphBuildCount();
    LocalizedVoice& v = voice({line()});
    // Rebuilding would disturb a running timeline for nothing, so the count must stay where it
    // was.
    EXPECT_EQ(director->graphBuildCount(), builds);
    EXPECT_THAT(v.LocalizedClips, IsEmpty());
  }
}

TEST_F(LocalizedVoiceTest, RecordsThatCannotServeTheLocaleLeaveTheClipAsAuthoredWithAWarning) {
  struct Case {
    const char* name;
    const char* selected; // "": none
    LocalizedAudioClip record;
    const char* warning;
  };
  // In the second row German is found at position 2 but the recordings end at position 1, so the
  // position has to be checked against the clip list before it is used. It then counts as having
  // no recording, just as in the first row.
  const Case cases[] = {
      {"the locale is not in the record", "de", {{en, fr}, {e, f}},
       "LocalizedVoice Voice: no recording of line1_fr for locale German (de); the clip keeps it"},
      {"the recordings stop short of the locale", "de", {{en, fr, de}, {e, f}},
       "LocalizedVoice Voice: no recording of line1_fr for locale German (de); the clip keeps it"},
      {"no locale is selected", "", {{en, fr, de}, {e, f, g}},
       "LocalizedVoice Voice: no locale is selected; the timeline keeps the voices it was authored with"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearLog();
    ready(localization().find(c.selected));
    timeline({{f}});
    const std::uint32_t builds = director->graphBuildCount();
    LocalizedVoice& v = voice({c.record});
    EXPECT_THAT(playing(), ElementsAre("line1_fr"));
    EXPECT_EQ(director->graphBuildCount(), builds);
    // The records are used up by the one attempt, even a failed one.
    EXPECT_THAT(v.LocalizedClips, IsEmpty());
    EXPECT_THAT(messages(LogLevel::Warning), ElementsAre(c.warning));
  }
}

TEST_F(LocalizedVoiceTest, FindsThePlayerOnItsOwnObjectAndDoesNotWaitForThePackage) {
  // Unlike the panel, the voice component needs a selection but not the settings, so French is
  // applied during activation.
  localization().select(fr); // selected, but the package has no settings yet
  timeline({{g}});
  GameObject& o = director->gameObject();
  // Switched off so that the component can be added and given its records before it loads. Its
  // player reference is left empty, which makes it take the player beside it.
  o.setActive(false);
  auto* v = o.addComponent<LocalizedVoice>();
  v->LocalizedClips = {line()};
  o.setActive(true);
  EXPECT_EQ(v->_timeline.get(), director);
  EXPECT_THAT(playing(), ElementsAre("line1_fr"));

  // A second player of the same timeline plays the swapped clip too: the swap is in the asset.
  GameObject& second = object("Second");
  auto* player = second.addComponent<TimelinePlayer>();
  player->playableAsset = asset_;
  second.setActive(true);
  // Loading the second player must not bring the authored clip back into the shared asset.
  EXPECT_EQ(objectCast<AudioPlayableAsset>(asset_->tracks[0]->clips[0].asset.get())->clip.get(), f);
}

} // namespace
} // namespace zoq::testing
