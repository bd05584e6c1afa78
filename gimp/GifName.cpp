/*
 * Works out where a GIF goes when its name gives no folder, or gives one that does not start at
 * the root. GifNameIn adds the image's folder to a bare name, and FullGifPath completes what is
 * still relative from the working directory.
 */
#include "gimp/GifName.h"

#include <unistd.h>

#include <cstdlib>

#include "host/call/DialogControls.h"

std::string ImageFolder(gint32 image) {
  gchar* file = gimp_image_get_filename(image);
  std::string folder;
  if (file != nullptr && file[0] == '/') {
    gchar* dir = g_path_get_dirname(file);
    folder = dir;
    g_free(dir);
  } else {
    const char* home = std::getenv("HOME");
    folder = home != nullptr && home[0] == '/' ? home : g_get_home_dir();
  }
  g_free(file);
  return folder;
}

// a.gif in /home/me becomes /home/me/a.gif, and in / becomes /a.gif; sub/a.gif stays as it is.
std::string GifNameIn(const std::string& name, const std::string& folder) {
  if (name.empty() || name.find('/') != std::string::npos) return name;
  return folder + (folder.size() > 0 && folder.back() == '/' ? "" : "/") + name;
}

void PlaceGifNames(std::vector<PmScriptAction>& script, const std::string& folder) {
  for (PmScriptAction& a : script)
    if (a.kind == PM_TYPE && a.id == kStillFile) a.text = GifNameIn(a.text, folder);
}

std::string FullGifPath(const std::string& name) {
  if (name.empty() || name[0] == '/') return name;
  // getcwd allocates the buffer itself here, hence std::free; if it fails the name stays relative.
  char* here = getcwd(nullptr, 0);
  std::string full = here != nullptr ? std::string(here) + "/" + name : name;
  std::free(here);
  return full;
}
