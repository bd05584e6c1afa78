/*
 * Starts GTK with a made-up command line; failure returns false, not an exit.
 */
#include "gimp/Display.h"

#include <gtk/gtk.h>

bool HaveDisplay() {
  int argc = 1;
  char name[] = "agif-gimp";
  char* argvStore[] = {name, nullptr};
  char** argv = argvStore;
  return gtk_init_check(&argc, &argv);
}
