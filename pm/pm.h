// The Presentation Manager calls that the plug-ins and the host make, with the
// types and constants they use. libpm.so implements them; its front ends (pm/FrontEnd.h)
// stand in for the user.
#pragma once

#include <cstddef>
#include <cstdint>

// PMAPI: the Presentation Manager calls (C linkage). PMCXX: libpm's own C++
// interface for hosts and front ends.
#define PMCXX __attribute__((visibility("default")))
#define PMAPI extern "C" PMCXX

// Handles are 32 bits on the original system; here they are as wide as a pointer.
typedef uintptr_t LHANDLE;
typedef LHANDLE HWND;
typedef LHANDLE HAB;
typedef LHANDLE HMODULE;
typedef LHANDLE HPOINTER;
typedef uint32_t ULONG;
typedef int32_t LONG;
typedef uint16_t USHORT;
typedef int16_t SHORT;
typedef uint32_t BOOL;
typedef void* MPARAM;
typedef void* MRESULT;
typedef char* PSZ;
typedef const char* PCSZ;

typedef MRESULT (*PFNWP)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

#define NULLHANDLE ((LHANDLE)0)
#define HWND_DESKTOP ((HWND)1)
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Parameter packing, as the original macros do it.
#define MPFROMLONG(l) ((MPARAM)(uintptr_t)(ULONG)(l))
#define MPFROMSHORT(s) ((MPARAM)(uintptr_t)(USHORT)(s))
#define MPFROMP(p) ((MPARAM)(p))
#define MPFROM2SHORT(s1, s2) ((MPARAM)(uintptr_t)(((ULONG)(USHORT)(s1)) | (((ULONG)(USHORT)(s2)) << 16)))
#define MPVOID ((MPARAM)0)
#define LONGFROMMP(mp) ((ULONG)(uintptr_t)(mp))
#define SHORT1FROMMP(mp) ((USHORT)(uintptr_t)(mp))
#define SHORT2FROMMP(mp) ((USHORT)((uintptr_t)(mp) >> 16))
#define PVOIDFROMMP(mp) ((void*)(mp))
#define MRFROMLONG(l) ((MRESULT)(uintptr_t)(ULONG)(l))
#define LONGFROMMR(mr) ((ULONG)(uintptr_t)(mr))

// Messages.
#define WM_COMMAND 0x0020
#define WM_CLOSE 0x0029
#define WM_INITDLG 0x003b
#define WM_USER 0x1000
#define BM_QUERYCHECK 0x0124
#define BM_SETCHECK 0x0125
#define EM_SETTEXTLIMIT 0x0143
#define SPBM_SETTEXTLIMIT 0x0200
#define SPBM_SETCURRENTVALUE 0x0208
#define SPBM_QUERYVALUE 0x0205
#define SPBM_SETLIMITS 0x0207

#define SPBQ_UPDATEIFVALID 0
#define SPBQ_ALWAYSUPDATE 1
#define SPBQ_DONOTUPDATE 3

// Dialog commands.
#define DID_OK 1
#define DID_CANCEL 2
#define DID_ERROR 0xffff  // what WinDlgBox returns when the dialog cannot run

// Where a WM_COMMAND comes from (low 16 bits of mp2).
#define CMDSRC_OTHER 0
#define CMDSRC_PUSHBUTTON 1

// Window words.
#define QWL_USER 0

// Message box styles and results.
#define MB_OK 0x0000
#define MB_ERROR 0x0040
#define MB_MOVEABLE 0x4000
#define MBID_OK 1
#define MBID_ERROR 0xffff

// System pointers.
#define SPTR_ARROW 1
#define SPTR_WAIT 3

// Frame and control styles used by the dialog templates.
#define WS_VISIBLE 0x80000000u
#define WS_TABSTOP 0x00020000u
#define WS_GROUP 0x00010000u
#define FCF_TITLEBAR 0x00000001u
#define FCF_SYSMENU 0x00000002u
#define FCF_DLGBORDER 0x00000200u
#define BS_PUSHBUTTON 0x0000u
#define BS_CHECKBOX 0x0001u
#define BS_AUTOCHECKBOX 0x0002u
#define BS_RADIOBUTTON 0x0003u
#define BS_AUTORADIOBUTTON 0x0004u
#define BS_DEFAULT 0x0400u
#define ES_LEFT 0x0000u
#define ES_AUTOSCROLL 0x0004u
#define ES_MARGIN 0x0008u
#define MLS_WORDWRAP 0x0001u
#define MLS_BORDER 0x0002u
#define MLS_VSCROLL 0x0004u
#define MLS_HSCROLL 0x0008u
#define SPBS_MASTER 0x0010u
#define SPBS_NUMERICONLY 0x0001u
#define SPBS_JUSTLEFT 0x0008u
#define SPBS_FASTSPIN 0x0100u
#define SS_TEXT 0x0001u
#define SS_GROUPBOX 0x0002u
#define DT_LEFT 0x0000u
#define DT_VCENTER 0x0400u

// Windows and dialogs.
PMAPI ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg, void* pCreateParams);
PMAPI MRESULT WinDefDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
PMAPI BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult);
PMAPI BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
PMAPI MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
PMAPI BOOL WinSetWindowPtr(HWND hwnd, LONG index, void* p);
PMAPI void* WinQueryWindowPtr(HWND hwnd, LONG index);
PMAPI BOOL WinSetActiveWindow(HWND hwndDesktop, HWND hwnd);
PMAPI HWND WinWindowFromID(HWND hwndParent, ULONG id);
PMAPI BOOL WinSetWindowText(HWND hwnd, PCSZ text);
PMAPI LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PSZ buffer);
PMAPI MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2);

// Message boxes and strings.
PMAPI ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ text, PCSZ caption, ULONG idWindow, ULONG style);
PMAPI LONG WinLoadString(HAB hab, HMODULE hmod, ULONG id, LONG cchMax, PSZ buffer);

// Mouse pointer.
PMAPI HPOINTER WinQuerySysPointer(HWND hwndDesktop, LONG iptr, BOOL fCopy);
PMAPI BOOL WinSetPointer(HWND hwndDesktop, HPOINTER hptr);
