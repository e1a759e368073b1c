# The global shortcut: the `Shortcuts` global over the hot-key service, `shortcut.json`, the
# presses that toggle the application, and the `Recorder` the settings and the onboarding host.
# Below those views, above bringing the application forward.
include_guard(GLOBAL)
vorlamen_desktop_areas(framework shell/shortcut/hot_key)
