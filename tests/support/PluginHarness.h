// A small host for tests: loads the real plug-ins with dlopen, registers them,
// and runs their entry point on an image with a scripted user.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "plugin/PluginApi.h"
#include "pm/Resources.h"
#include "pm/ScriptedFrontEnd.h"
#include "tests/support/ScriptActions.h"

// An image as tests make it: red, green, blue, top row first.
struct TestImage {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  TestImage() = default;
  TestImage(int width, int height, uint32_t colour = 0) : w(width), h(height), rgb(static_cast<size_t>(width * height * 3)) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) Set(x, y, colour);
  }
  void Set(int x, int y, uint32_t colour) {
    uint8_t* p = &rgb[static_cast<size_t>((y * w + x) * 3)];
    p[0] = static_cast<uint8_t>(colour >> 16);
    p[1] = static_cast<uint8_t>(colour >> 8);
    p[2] = static_cast<uint8_t>(colour);
  }
  uint32_t At(int x, int y) const {
    const uint8_t* p = &rgb[static_cast<size_t>((y * w + x) * 3)];
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  }
  void Fill(int x0, int y0, int x1, int y1, uint32_t colour) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) Set(x, y, colour);
  }
};

struct TestPlugin {
  void* handle = nullptr;
  PluginInfo info{};
  PluginEntryPointFn entry = nullptr;
  int32_t registered = -1;
};

inline std::string PluginDir() {
  const char* dir = getenv("AGIF_PLUGIN_DIR");
  return dir ? dir : ".";
}

inline TestPlugin LoadTestPlugin(const std::string& name) {
  TestPlugin p;
  std::string path = PluginDir() + "/" + name;
  p.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (p.handle == nullptr) {
    ADD_FAILURE() << "cannot load " << path << ": " << dlerror();
    return p;
  }
  auto init = reinterpret_cast<InitilizePluginFn>(dlsym(p.handle, "InitilizePlugin"));
  if (init == nullptr) {
    ADD_FAILURE() << "no InitilizePlugin in " << path;
    return p;
  }
  p.info.hab = 1;
  p.info.hmodPlugin = PmModuleFromDlHandle(p.handle);
  p.registered = init(&p.info);
  p.entry = reinterpret_cast<PluginEntryPointFn>(dlsym(p.handle, p.info.entryName));
  return p;
}

inline std::vector<int32_t>& ProgressSeen() {
  static std::vector<int32_t> seen;
  return seen;
}

inline int32_t RecordProgress(int32_t percent, uint32_t) {
  ProgressSeen().push_back(percent);
  return 0;
}

inline int32_t& DialogsNotified() {
  static int32_t count = 0;
  return count;
}

// Run when a dialog has opened, before the user acts: a test's way to have
// something happen while the dialog is on the screen.
inline std::function<void()>& WhileDialogOpen() {
  static std::function<void()> action;
  return action;
}

inline int32_t NoteDialogOpened(HWND) {
  ++DialogsNotified();
  if (WhileDialogOpen()) WhileDialogOpen()();
  return 0;
}

struct RunResult {
  int32_t result = 0;
  std::vector<std::string> messages;  // texts of the message boxes shown
};

// Runs the plug-in on `image` with the user's actions; the host image is
// blue, green, red, bottom row first.
inline RunResult RunPlugin(const TestPlugin& plugin, const TestImage& image, const std::vector<PmScriptAction>& actions,
                           int offsetX = 0, int offsetY = 0, int baseHeight = -1) {
  std::vector<uint8_t> host(image.rgb.size());
  for (int y = 0; y < image.h; ++y)
    for (int x = 0; x < image.w; ++x) {
      const uint8_t* s = &image.rgb[static_cast<size_t>(((image.h - 1 - y) * image.w + x) * 3)];
      uint8_t* d = &host[static_cast<size_t>((y * image.w + x) * 3)];
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
    }
  EffectRequest request{};
  request.transparentColor[0] = 255;
  request.transparentColor[1] = 0;
  request.transparentColor[2] = 255;
  request.pixels = host.data();
  request.width = image.w;
  request.height = image.h;
  request.offsetX = offsetX;
  request.offsetY = offsetY;
  request.baseHeight = baseHeight < 0 ? image.h : baseHeight;
  request.NotifyDialogOpened = NoteDialogOpened;
  request.ReportProgress = RecordProgress;
  request.pluginData = plugin.info.pluginData;
  request.hwndOwner = HWND_DESKTOP;
  request.hmodPlugin = plugin.info.hmodPlugin;
  PmScriptedInstall(actions);
  RunResult r;
  r.result = plugin.entry(&request);
  for (const auto& box : PmScriptedMessageBoxes()) r.messages.push_back(box.text);
  return r;
}

