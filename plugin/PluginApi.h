// The records that the host editor and the plug-ins exchange. Field order and
// names are fixed by the host; in a 32-bit build every field sits at the offset
// the host expects (checked below). On 64-bit the pointers and handles widen.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pm/pm.h"

extern "C" {

typedef int32_t (*NotifyDialogOpenedFn)(HWND hwndDialog);
typedef int32_t (*ReportProgressFn)(int32_t percent, uint32_t progressContext);

struct PluginInfo {
  void* pluginData;           // out: the plug-in's EffectDialogData
  uint8_t reserved0[256];
  char entryName[100];        // out: export to call, "PluginEntryPoint"
  char menuText[100];         // out
  char operationText[100];    // out: "No operation"
  HAB hab;                    // in
  HMODULE hmodPlugin;         // in: the plug-in's module
  uint8_t optionByte;         // out: 0
};

struct EffectRequest {
  uint8_t transparentColor[3];  // red, green, blue
  uint8_t reserved0;
  const uint8_t* pixels;        // the host's image: blue, green, red; rows of 3 * width bytes, bottom row first
  int32_t width;
  int32_t height;
  int32_t reserved1;
  int32_t offsetX;              // x offset of the image in the host's picture
  int32_t offsetY;              // y offset from the picture's bottom
  int32_t reserved2;
  int32_t baseHeight;           // height of that picture
  int32_t reserved3;
  NotifyDialogOpenedFn NotifyDialogOpened;
  ReportProgressFn ReportProgress;
  uint8_t reserved4[28];
  void* pluginData;             // as stored in PluginInfo
  int32_t reserved5;
  HWND hwndOwner;
  int32_t reserved6;
  HMODULE hmodPlugin;
  uint32_t progressContext;
};

typedef int32_t (*InitilizePluginFn)(PluginInfo*);
typedef int32_t (*PluginEntryPointFn)(EffectRequest*);

}  // extern "C"

#if UINTPTR_MAX == 0xffffffffu
static_assert(offsetof(PluginInfo, pluginData) == 0);
static_assert(offsetof(PluginInfo, entryName) == 260);
static_assert(offsetof(PluginInfo, menuText) == 360);
static_assert(offsetof(PluginInfo, operationText) == 460);
static_assert(offsetof(PluginInfo, hab) == 560);
static_assert(offsetof(PluginInfo, hmodPlugin) == 564);
static_assert(offsetof(PluginInfo, optionByte) == 568);
static_assert(offsetof(EffectRequest, transparentColor) == 0);
static_assert(offsetof(EffectRequest, pixels) == 4);
static_assert(offsetof(EffectRequest, width) == 8);
static_assert(offsetof(EffectRequest, height) == 12);
static_assert(offsetof(EffectRequest, offsetX) == 20);
static_assert(offsetof(EffectRequest, offsetY) == 24);
static_assert(offsetof(EffectRequest, baseHeight) == 32);
static_assert(offsetof(EffectRequest, NotifyDialogOpened) == 40);
static_assert(offsetof(EffectRequest, ReportProgress) == 44);
static_assert(offsetof(EffectRequest, pluginData) == 76);
static_assert(offsetof(EffectRequest, hwndOwner) == 84);
static_assert(offsetof(EffectRequest, hmodPlugin) == 92);
static_assert(offsetof(EffectRequest, progressContext) == 96);
#endif
