// A small program for the terminal tests: opens one dialog of the sample module
// or of a plug-in with the terminal front end and a plain dialog procedure,
// then writes how the dialog ended and what its controls held.
//
//   term_probe [--plugin FILE] [--dialog ID] [--refuse N] [--message TEXT]
//              [--prefill ID=TEXT]... OUT
//
// --refuse N: OK is refused N times with a message box before it closes the
// dialog. --message: a message box before any dialog. Standard output gets
// "before" and "after" around it all.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "plugin/PluginApi.h"
#include "pm/Resources.h"
#include "pm/terminal/TerminalFrontEnd.h"
#include "tests/terminal/SampleDialogs.h"

namespace {

const char* const kRefusal = "Delay value is invalid;\nEnter 0..655350 milliseconds.";

struct Probe {
  const PmDialogTemplate* dlg = nullptr;
  int refusals = 0;
  int messages = 0;
  PmDialogView last;
};

Probe& TheProbe() {
  static Probe probe;
  return probe;
}

void Fill(HWND hwnd) {
  const PmDialogTemplate& dlg = *TheProbe().dlg;
  for (size_t i = 0; i < dlg.numControls; ++i) {
    const PmControlTemplate& c = dlg.controls[i];
    switch (c.kind) {
      case PM_SPINBUTTON:
        WinSendDlgItemMsg(hwnd, c.id, SPBM_SETLIMITS, MPFROMLONG(99), MPFROMLONG(2));
        WinSendDlgItemMsg(hwnd, c.id, SPBM_SETCURRENTVALUE, MPFROMLONG(3), MPVOID);
        WinSendDlgItemMsg(hwnd, c.id, SPBM_SETTEXTLIMIT, MPFROMSHORT(3), MPVOID);
        break;
      case PM_ENTRYFIELD:
        WinSendDlgItemMsg(hwnd, c.id, EM_SETTEXTLIMIT, MPFROMSHORT(7), MPVOID);
        break;
      case PM_MLE:
        WinSendDlgItemMsg(hwnd, c.id, EM_SETTEXTLIMIT, MPFROMSHORT(254), MPVOID);
        break;
      default:
        break;
    }
  }
  // The counter of Add Motion, as the plug-in shows it with one cell of three stored.
  WinSetWindowText(WinWindowFromID(hwnd, 202), "2/3");
  WinSendDlgItemMsg(hwnd, 215, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
}

MRESULT Procedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Probe& probe = TheProbe();
  switch (msg) {
    case WM_INITDLG:
      Fill(hwnd);
      return MRFROMLONG(TRUE);
    case WM_CLOSE:
      WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPVOID);
      return MRFROMLONG(TRUE);
    case WM_COMMAND:
      PmQueryDialogView(hwnd, &probe.last);
      if (SHORT1FROMMP(mp1) == DID_OK) {
        // As the plug-ins do while their action works.
        WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE));
        if (probe.refusals > 0) {
          --probe.refusals;
          ++probe.messages;
          WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, kRefusal, nullptr, 0, MB_OK | MB_ERROR | MB_MOVEABLE);
          return MRFROMLONG(0);
        }
        WinDismissDlg(hwnd, 1);
      } else if (SHORT1FROMMP(mp1) == DID_CANCEL) {
        WinDismissDlg(hwnd, 2);
      }
      return MRFROMLONG(0);
    default:
      return WinDefDlgProc(hwnd, msg, mp1, mp2);
  }
}

// A backslash and an "n" in a command-line text stand for a new line.
std::string Unescaped(const char* text) {
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    if (p[0] == '\\' && p[1] == 'n') {
      out.push_back('\n');
      ++p;
    } else {
      out.push_back(*p);
    }
  }
  return out;
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (ch == '\n')
      out += "\\n";
    else
      out.push_back(ch);
  }
  return out;
}

// A plug-in hands its resources to libpm when it is registered.
HMODULE LoadPluginModule(const char* path) {
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return NULLHANDLE;
  auto init = reinterpret_cast<InitilizePluginFn>(dlsym(handle, "InitilizePlugin"));
  static PluginInfo info{};
  info.hab = 1;
  info.hmodPlugin = PmModuleFromDlHandle(handle);
  if (init == nullptr || init(&info) != 0) return NULLHANDLE;
  return info.hmodPlugin;
}

}  // namespace

int main(int argc, char** argv) {
  const char* plugin = nullptr;
  std::string message;
  bool hasMessage = false;
  const char* out = nullptr;
  ULONG dialogId = 0;
  std::vector<PmScriptAction> prefill;
  Probe& probe = TheProbe();
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--plugin" && i + 1 < argc) {
      plugin = argv[++i];
    } else if (arg == "--dialog" && i + 1 < argc) {
      dialogId = static_cast<ULONG>(std::atoi(argv[++i]));
    } else if (arg == "--refuse" && i + 1 < argc) {
      probe.refusals = std::atoi(argv[++i]);
    } else if (arg == "--message" && i + 1 < argc) {
      message = Unescaped(argv[++i]);
      hasMessage = true;
    } else if (arg == "--prefill" && i + 1 < argc) {
      std::string field = argv[++i];
      size_t eq = field.find('=');
      if (eq == std::string::npos) return 2;
      prefill.push_back(
          PmScriptAction{PM_TYPE, static_cast<USHORT>(std::atoi(field.substr(0, eq).c_str())), field.substr(eq + 1), 0});
    } else {
      out = argv[i];
    }
  }
  if (out == nullptr) return 2;
  std::printf("before\n");
  std::fflush(stdout);

  HMODULE hmod = NULLHANDLE;
  if (plugin != nullptr) {
    hmod = LoadPluginModule(plugin);
    if (hmod == NULLHANDLE) return 3;
  } else {
    PmRegisterModuleResources(SampleResources());
    hmod = PmModuleOfAddress(SampleResources());
  }
  if (!PmTerminalInstall()) return 4;
  ULONG result = 0;
  if (hasMessage) {
    ++probe.messages;
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, message.c_str(), nullptr, 0, MB_OK | MB_ERROR | MB_MOVEABLE);
  }
  if (dialogId != 0) {
    probe.dlg = PmFindDialogTemplate(hmod, dialogId);
    if (probe.dlg == nullptr) return 5;
    PmTerminalPrefill(prefill);
    result = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, Procedure, hmod, dialogId, nullptr);
  }
  PmTerminalUninstall();

  FILE* f = std::fopen(out, "w");
  if (f == nullptr) return 6;
  std::fprintf(f, "result %u\nmessages %d\n", result, probe.messages);
  for (const PmControlView& c : probe.last.controls)
    if (c.id != 65535) std::fprintf(f, "%u %d %s\n", c.id, c.checked, Escaped(c.text).c_str());
  std::fclose(f);
  std::printf("after\n");
  return 0;
}
