// Written as the old tutorials write their programs, with <windows.h> and the C library alone: the scene file names
// the texture, both are spelt in another case than on the disk, and the texture is a .bmp loaded as a section whose
// bits go straight to OpenGL. The font is never deleted. Exits with 0 when all is well, and otherwise with the number
// of the first step that failed.
#include <windows.h>

#include <GL/gl.h>
#include <stdio.h>
#include <string.h>

namespace {

enum Failure {
  kHandleArithmetic = 10,
  kIntegerTypes,
  kSceneFile,
  kTexture,
  kTextureBits,
  kContext,
};

LRESULT CALLBACK HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

// The scene file's one line is the texture's name.
bool ReadScene(char* texture, size_t size) {
  FILE* scene = fopen("DATA\\Scene.TXT", "r");
  if (scene == NULL) return false;
  char name[64] = "";
  const bool read = fscanf(scene, "%63s", name) == 1;
  fclose(scene);
  if (!read || strlen(name) + 6 > size) return false;
  strcpy(texture, "Data/");
  strcat(texture, name);
  return true;
}

GLuint LoadTexture(const char* file) {
  HBITMAP bitmap =
      (HBITMAP)LoadImage(GetModuleHandle(NULL), file, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION | LR_LOADFROMFILE);
  if (bitmap == NULL) return 0;
  BITMAP picture;
  GetObject(bitmap, sizeof picture, &picture);
  GLuint texture = 0;
  if (picture.bmBits != NULL && picture.bmBitsPixel == 24) {
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, picture.bmWidth, picture.bmHeight, 0, GL_BGR_EXT, GL_UNSIGNED_BYTE,
                 picture.bmBits);
  }
  DeleteObject(bitmap);
  return texture;
}

void Draw(HDC dc) {
  glViewport(0, 0, 512, 512);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_TEXTURE_2D);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(-1, -1);
  glTexCoord2f(1, 0);
  glVertex2f(1, -1);
  glTexCoord2f(1, 1);
  glVertex2f(1, 1);
  glTexCoord2f(0, 1);
  glVertex2f(-1, 1);
  glEnd();
  SwapBuffers(dc);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  WNDCLASS windowClass;
  memset(&windowClass, 0, sizeof windowClass);
  windowClass.style = CS_OWNDC;
  windowClass.lpfnWndProc = HandleMessage;
  windowClass.hInstance = instance;
  windowClass.hbrBackground = (HBRUSH)COLOR_WINDOW + 1;
  windowClass.lpszClassName = "Textured";
  if ((ULONG_PTR)windowClass.hbrBackground != COLOR_WINDOW + sizeof(int)) return kHandleArithmetic;
  __int64 ticks = 1;
  ticks <<= 40;
  byte small = 255;
  if (sizeof ticks != 8 || ticks >> 40 != 1 || ++small != 0) return kIntegerTypes;

  char texture[MAX_PATH];
  if (!ReadScene(texture, sizeof texture)) return kSceneFile;
  RegisterClass(&windowClass);
  HWND window = CreateWindow("Textured", "Textured", WS_POPUP, 0, 0, 512, 512, NULL, NULL, instance, NULL);
  HDC dc = GetDC(window);
  PIXELFORMATDESCRIPTOR format;
  memset(&format, 0, sizeof format);
  format.nSize = sizeof format;
  format.nVersion = 1;
  format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  format.iPixelType = PFD_TYPE_RGBA;
  format.cColorBits = 32;
  SetPixelFormat(dc, ChoosePixelFormat(dc, &format), &format);
  HGLRC context = wglCreateContext(dc);
  if (context == NULL || !wglMakeCurrent(dc, context)) return kContext;
  // A font for a caption that the program never gets round to deleting.
  SelectObject(dc, CreateFont(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                              CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, FF_DONTCARE | DEFAULT_PITCH, "Sans"));

  const GLuint name = LoadTexture(texture);
  if (name == 0) return kTexture;
  ShowWindow(window, show);
  Draw(dc);
  if (glGetError() != GL_NO_ERROR) return kTextureBits;

  MSG message;
  while (GetMessage(&message, NULL, 0, 0) > 0) DispatchMessage(&message);
  glDeleteTextures(1, &name);
  wglMakeCurrent(NULL, NULL);
  wglDeleteContext(context);
  ReleaseDC(window, dc);
  DestroyWindow(window);
  return 0;
}
