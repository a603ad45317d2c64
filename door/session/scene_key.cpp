// The one key a menu acts on.
#include "door/session/scenes.h"

int menu_key(int key) {
  if (key < 0 || key > 127) return 0;
  if (key >= 'a' && key <= 'z') return key - 'a' + 'A';
  return key;
}
