// PrimaryAdsController: the full-screen formats (interstitial, rewarded, rewarded
// interstitial, app-open), the app-open rule on pause and resume, and the ad inspector.
#include <fmt/format.h>

#include "engine/core/log.h"
#include "game/ads/ad_manager.h"
#include "game/ads/primary_ads_controller.h"

namespace game {

using namespace ads_sdk::primary;

namespace {

// Marks that the game itself put an ad on screen. on_application_pause uses the mark up on the
// next return, so that return does not bring an app-open ad. Without an AdManager nothing is
// marked.
void set_ad_shown() {
  if (AdManager* ads = AdManager::Instance()) ads->isAdShow = true;
}

// A reward amount as a plain decimal number: 10, 2.5.
std::string plain_number(double v) {
  return fmt::format("{}", v);
}

}  // namespace

// --- interstitial ----------------------------------------------------------------------------

void PrimaryAdsController::RequestAndLoadInterstitialAd() {
  say("Requesting Interstitial Ad.");
  auto ad = InterstitialAd::create(interstitialId());
  // The new ad is in the slot before the old one is destroyed, so another thread never fetches an
  // ad that is already destroyed from here. This method also runs on the SDK's thread, through
  // OnInterstitialClose.
  if (auto old = interstitialAd.exchange(ad)) old->destroy();
  // Attached before load, so that no event of this ad is lost.
  ad->on_ad_loaded.add(guard_.wrap([this] { OnInterstitialsLoaded(); }));
  ad->on_ad_failed_to_load.add(
      guard_.wrap([this](const AdError&) { OnInterstitialFailedToLoad(); }));
  ad->on_ad_opening.add(guard_.wrap([this] { OnInterstitialOpening(); }));
  ad->on_ad_closed.add(guard_.wrap([this] { OnInterstitialClose(); }));
  ad->load(CreateAdRequest());
}

void PrimaryAdsController::ShowInterstitialAd() {
  // An ad that exists but has not finished loading counts as not ready, and the request in the
  // other branch replaces it.
  if (IsLoadedInterstitialAd()) {
    interstitialAd.get()->show();
    set_ad_shown();
  } else {
    say("Interstitial ad is not ready yet");
    RequestAndLoadInterstitialAd();
  }
}

bool PrimaryAdsController::IsLoadedInterstitialAd() {
  // The local shared pointer keeps the ad alive during the check even if another thread swaps the
  // slot meanwhile.
  auto ad = interstitialAd.get();
  return ad && ad->is_loaded();
}

void PrimaryAdsController::DestroyInterstitialAd() {
  // Emptying the slot and fetching its ad is one step, so two callers cannot both destroy the same
  // ad.
  if (auto ad = interstitialAd.exchange(nullptr)) ad->destroy();
}

void PrimaryAdsController::OnInterstitialsLoaded() {
  say("OnInterstitialLoaded: Interstitial Ad Loaded.");
}
// A failed load is only logged. The next attempt comes when ShowInterstitialAd finds no loaded ad.
void PrimaryAdsController::OnInterstitialFailedToLoad() {
  say("OnInterstitialFailedToLoad: Interstitial Ad Failed to Load.");
}
void PrimaryAdsController::OnInterstitialOpening() {
  say("OnInterstitialOpening: Interstitial Ad Opening.");
}
void PrimaryAdsController::OnInterstitialClose() {
  say("OnInterstitialClose: Interstitial Ad Close.");
  // An interstitial serves one show, so closing it starts the next load, whose exchange also
  // destroys the closed ad.
  RequestAndLoadInterstitialAd();
}

// --- rewarded --------------------------------------------------------------------------------

void PrimaryAdsController::RequestAndLoadRewardedAd() {
  say("Requesting Rewarded Ad.");
  auto ad = RewardedAd::create(rewardedId());
  rewardedAd.set(ad);  // the format has no destroy step
  ad->on_ad_loaded.add(guard_.wrap([this] { OnRewardedAdLoaded(); }));
  ad->on_ad_failed_to_load.add(guard_.wrap([this](const AdError&) { OnRewardedAdFailedToLoad(); }));
  ad->on_ad_opening.add(guard_.wrap([this] { OnRewardedAdOpening(); }));
  ad->on_ad_failed_to_show.add(guard_.wrap([this](const AdError&) { OnRewardedAdFailedToShow(); }));
  ad->on_ad_closed.add(guard_.wrap([this] { OnRewardedAdClose(); }));
  ad->on_user_earned_reward.add(guard_.wrap([this](const Reward&) { OnRewardedAdEarnedReward(); }));
  ad->load(CreateAdRequest());
}

void PrimaryAdsController::ShowRewardedAd() {
  // Unlike the interstitial, only an empty slot starts a request here; an ad still loading is kept
  // and told to show.
  if (auto ad = rewardedAd.get()) {
    // An ad that is not loaded cannot take the screen: its show fails (logged by the failure
    // handler) and the return it would have come back from never happens, so it does not
    // mark a game-requested ad as shown.
    bool will_show = ad->is_loaded();
    ad->show();
    if (will_show) set_ad_shown();
  } else {
    say("Rewarded ad is not ready yet.");
    RequestAndLoadRewardedAd();
  }
}

bool PrimaryAdsController::IsLoadedRewardedAd() {
  auto ad = rewardedAd.get();
  return ad && ad->is_loaded();
}

void PrimaryAdsController::OnRewardedAdLoaded() {
  say("OnRewardedAdLoaded: Rewarded Ad Loaded.");
}
void PrimaryAdsController::OnRewardedAdFailedToLoad() {
  say("OnRewardedAdFailedToLoad: Rewarded Ad Failed to Load.");
}
void PrimaryAdsController::OnRewardedAdOpening() {
  say("OnRewardedAdOpening: Rewarded Ad Opening.");
}
void PrimaryAdsController::OnRewardedAdFailedToShow() {
  say("OnRewardedAdFailedToShow: Rewarded Ad Failed to Show.");
}
void PrimaryAdsController::OnRewardedAdClose() {
  say("OnRewardedAdClose: Rewarded Ad Close.");
  // earnReward goes up with the reward event and comes down here, so one ad's reward does not
  // carry over to the next.
  earnReward = false;
  RequestAndLoadRewardedAd();
}
void PrimaryAdsController::OnRewardedAdEarnedReward() {
  say("OnRewardedAdEarnedReward: Rewarded Ad Reward Earned.");
  earnReward = true;
}

// --- rewarded interstitial -------------------------------------------------------------------

void PrimaryAdsController::RequestAndLoadRewardedInterstitialAd() {
  say("Requesting Rewarded Interstitial Ad.");
  // The ad exists only once its load has succeeded, so the slot keeps its former content until the
  // completion runs on the SDK's thread with either an ad or an error.
  RewardedInterstitialAd::load(
      rewardedInterstitialId(), CreateAdRequest(),
      guard_.wrap([this](std::shared_ptr<RewardedInterstitialAd> ad, std::optional<AdError> error) {
        if (error) {
          // The text is copied out of the error because the action runs later, after this callback
          // has returned.
          hand_off([this, text = error->to_string()] {
            say("RewardedInterstitialAd load failed, error: " + text);
          });
          return;
        }
        rewardedInterstitialAd.set(ad);
        hand_off([this] { say("RewardedInterstitialAd loaded"); });
        ad->on_ad_did_present_full_screen_content.add(
            guard_.wrap([this] { hand_off([this] { say("Rewarded Interstitial presented."); }); }));
        // The handler is stored inside the ad, so a shared pointer captured here would make the ad
        // keep itself alive; hence the weak one.
        ad->on_ad_did_dismiss_full_screen_content.add(guard_.wrap([this, weak = std::weak_ptr(ad)] {
          hand_off([this] {
            // Read and reset on the main thread. A reward handed off earlier has set
            // interstitialReward by now, so the log says "Player Rewarded"; without one it says
            // "Ad Skipped". The reset readies it for the next ad.
            say(interstitialReward ? "Rewarded Interstitial : Player Rewarded."
                                   : "Rewarded Interstitial : Ad Skipped.");
            interstitialReward = false;
            say("Rewarded Interstitial dismissed.");
          });
          // Passing this very ad empties the slot only if it is still there, so a newer ad stays.
          // No load follows; the next ShowRewardedInterstitialAd finds the slot empty and requests
          // one.
          rewardedInterstitialAd.take_if(weak.lock());
        }));
        ad->on_ad_failed_to_present_full_screen_content.add(
            guard_.wrap([this, weak = std::weak_ptr(ad)](const AdError&) {
              hand_off([this] { say("Rewarded Interstitial failed to present."); });
              rewardedInterstitialAd.take_if(weak.lock());
            }));
      }));
}

void PrimaryAdsController::ShowRewardedInterstitialAd() {
  if (auto ad = rewardedInterstitialAd.get()) {
    ad->show(guard_.wrap([this](const Reward& reward) {
      // interstitialReward is a plain bool owned by the main thread, so it is set there. The
      // amount is copied because `reward` is only a reference from the callback.
      hand_off([this, amount = reward.amount] {
        interstitialReward = true;
        say("User Rewarded: " + plain_number(amount));
      });
    }));
  } else {
    RequestAndLoadRewardedInterstitialAd();
    say("Rewarded ad is not ready yet.");
  }
}

bool PrimaryAdsController::IsLoadedRewardInterstitial() {
  // A filled slot is enough here, since only a successful load fills it. The same holds for
  // IsLoadedAppOpenAd.
  return static_cast<bool>(rewardedInterstitialAd);
}

// --- app-open --------------------------------------------------------------------------------

void PrimaryAdsController::RequestAndLoadAppOpenAd(ScreenOrientation screenOrientation) {
  say("Requesting App Open Ad.");
  // Raised before the load starts: the completion may run at once on another thread, and raising
  // the flag afterwards could leave it set for good.
  loadingAppOpenAd = true;
  AppOpenAd::load(
      appOpenId(), screenOrientation, CreateAdRequest(),
      guard_.wrap([this](std::shared_ptr<AppOpenAd> ad, std::optional<AdError> error) {
        if (error) {
          // Lowered on failure as well, so that the next return from the background can try again.
          loadingAppOpenAd = false;
          hand_off(
              [this, text = error->to_string()] { say("AppOpenAd load failed, error: " + text); });
          return;
        }
        hand_off([this] { say("AppOpenAd loaded. Please background the app and return."); });
        // The ad is stored before the flag goes down, so whoever sees this load as finished also
        // finds its ad.
        appOpenAd.set(ad);
        loadingAppOpenAd = false;
      }));
}

void PrimaryAdsController::attach_app_open_reactions(const std::shared_ptr<AppOpenAd>& ad) {
  // The handlers below live inside the ad and must not own it, so they hold it weakly.
  std::weak_ptr<AppOpenAd> weak = ad;
  ad->on_ad_did_present_full_screen_content.add(guard_.wrap([this] {
    // Set on the SDK's thread at once, without waiting for the main thread, so that ShowAppOpenAd
    // refuses a second ad from this moment.
    isShowingAppOpenAd = true;
    hand_off([] { engine::log::info("AppOpenAd presented."); });
  }));
  ad->on_ad_did_record_impression.add(guard_.wrap(
      [this] { hand_off([] { engine::log::info("AppOpenAd recorded an impression."); }); }));
  ad->on_ad_did_dismiss_full_screen_content.add(guard_.wrap([this, weak] {
    isShowingAppOpenAd = false;
    // The used ad leaves the slot before its successor is requested. `taken` then keeps it alive
    // until the main thread has destroyed it.
    auto taken = appOpenAd.take_if(weak.lock());
    RequestAndLoadAppOpenAd(ScreenOrientation::LandscapeLeft);
    hand_off([taken] {
      engine::log::info("AppOpenAd dismissed.");
      if (taken) taken->destroy();
    });
  }));
  ad->on_ad_failed_to_present_full_screen_content.add(
      guard_.wrap([this, weak](const AdError& error) {
        // Lowered here too, or a failed presentation would block later app-open ads. No new load
        // starts; the next return finds the slot empty and requests one.
        isShowingAppOpenAd = false;
        std::string message = error.message;
        auto taken = appOpenAd.take_if(weak.lock());
        hand_off([this, taken, message] {
          say("AppOpenAd present failed, error: " + message);
          if (taken) taken->destroy();
        });
      }));
  ad->on_paid_event.add(guard_.wrap([this](const AdValue& value) {
    hand_off([this, currency = value.currency_code, micros = value.value] {
      say(fmt::format("{0} (currency: {1}, value: {2}", "AppOpenAd received a paid event.",
                      currency, micros));
    });
  }));
}

void PrimaryAdsController::ShowAppOpenAd() {
  // The flag is also raised by VidnetAds, so this holds back an app-open ad around a video as well
  // as during another app-open ad.
  if (isShowingAppOpenAd) return;
  auto ad = appOpenAd.get();
  if (!ad) return;
  // The reactions must be attached before show, since the presented event is what raises the flag.
  attach_app_open_reactions(ad);
  ad->show();
}

bool PrimaryAdsController::IsLoadedAppOpenAd() {
  return static_cast<bool>(appOpenAd);
}

void PrimaryAdsController::on_application_pause(bool paused) {
  if (!useAppOpenAd) return;
  // Despite its name, firstTime becomes true once the first call has been swallowed. That call is
  // ignored whether it reports a pause or a return.
  if (!firstTime) {
    firstTime = true;
    return;
  }
  AdManager* ads = AdManager::Instance();
  // Only a return uses up the mark. With isAdShow set, the pause passes through and stops at the
  // `paused` check below, the return clears the mark and shows nothing, and the next return may
  // show an app-open ad.
  if (ads && ads->isAdShow && !paused) {
    ads->isAdShow = false;
    return;
  }
  engine::log::info("App Paused ...");
  if (paused) return;
  // A stored ad is shown; with none stored a load is started, unless one is already under way.
  if (appOpenAd)
    ShowAppOpenAd();
  else if (!loadingAppOpenAd)
    RequestAndLoadAppOpenAd(ScreenOrientation::LandscapeLeft);
  else
    say("AppOpenAd : Wait Loading ....");
}

// --- ad inspector ----------------------------------------------------------------------------

void PrimaryAdsController::OpenAdInspector() {
  say("Open Ad Inspector.");
  MobileAds::open_ad_inspector(guard_.wrap([this](std::optional<AdError> error) {
    // No error means that the inspector was opened and has been closed again.
    if (error)
      hand_off([this, message = error->message] {
        say("Ad Inspector failed to open, error: " + message);
      });
    else
      hand_off([this] { say("Ad Inspector closed."); });
  }));
}

}  // namespace game
