; The installer's folder rule and registry clean-up, included at the top of
; CPack's NSIS script (CPACK_NSIS_DEFINES, packaging/windows/CMakeLists.txt).
;
; The installer runs as an administrator, and its uninstall entry makes
; Windows run the folder's uninstall.exe as one; the programs load the DLLs
; and Qt's plugins that lie beside them. So the folder must be one that only
; administrators may change, and nothing in it may be a file of someone
; else's that the install would overwrite (and the uninstall then delete):
;
;   - in Program Files: a new folder (it takes Program Files' permissions), or
;     one that holds nothing, or nothing but the uninstall.exe that the
;     previous version's uninstaller leaves when it runs in place (the
;     "uninstall the old version" step at start);
;   - elsewhere: only a folder directly in a drive's root (C:\Tools): a new
;     one, which the installer makes itself with the permissions a folder in
;     Program Files gets, or one an earlier install made so, under the same
;     rule as in Program Files. Deeper folders are refused: whoever may
;     rename a parent folder could swap the whole folder for one of their own.
;
; Any other folder stops the install before it writes a file: a message box,
; or in a silent install (/S) a line on standard error and exit code 2.

; The owner and permissions of a folder made outside Program Files: owned by
; Administrators (O:BA), protected from the root's inherited entries (P), full
; control for Administrators (BA) and SYSTEM (SY), read and run (0x1200a9) for
; Users (BU), all application packages (AC) and all restricted ones
; (S-1-15-2-2), each inherited by everything inside (OICI). That is what a
; folder made in Program Files gets, less TrustedInstaller's and CREATOR
; OWNER's entries (no one else's files go in it).
!define LANXITONG_FOLDER_ACES "(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)(A;OICI;0x1200a9;;;AC)(A;OICI;0x1200a9;;;S-1-15-2-2)"
!define LANXITONG_FOLDER_SECURITY "O:BAD:PAI${LANXITONG_FOLDER_ACES}"

; This section comes before CPack's "-Core installation", whose SetOutPath
; makes the folder: it alone can still tell a new folder from an old one.
Section "-Install folder check"
  ; The full path, C:\Windows\..\Tools made C:\Tools (NSIS's GetFullPathName
  ; wants a folder that exists).
  System::Call 'kernel32::GetFullPathNameW(w "$INSTDIR", i ${NSIS_MAX_STRLEN}, w .r0, p 0) i .r1'
  StrCmp $1 0 lanxitong_bad_path
  IntCmp $1 ${NSIS_MAX_STRLEN} lanxitong_bad_path 0 lanxitong_bad_path

  ; In Program Files (the 64-bit one or the 32-bit one)?
  StrCpy $1 "$PROGRAMFILES64\"
  StrLen $2 $1
  StrCpy $3 $0 $2
  StrCmp $3 $1 lanxitong_in_program_files  ; (StrCmp ignores case)
  StrCpy $1 "$PROGRAMFILES32\"
  StrLen $2 $1
  StrCpy $3 $0 $2
  StrCmp $3 $1 lanxitong_in_program_files

  ; Elsewhere: a folder whose parent is a drive's root, new or made so by an
  ; earlier install.
  System::Call 'kernel32::GetFullPathNameW(w "$0\..", i ${NSIS_MAX_STRLEN}, w .r1, p 0) i .r2'
  StrCpy $2 $0 3
  StrCmp $1 $2 0 lanxitong_not_in_root
  StrCmp $1 $0 lanxitong_not_in_root  ; the root itself
  IfFileExists "$0\*.*" lanxitong_existing_outside
  IfFileExists "$0" lanxitong_exists  ; a file
  ; The folder is made with its owner and permissions in one step, so nobody
  ; can open it in between.
  System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w "${LANXITONG_FOLDER_SECURITY}", i 1, *p .r4, p 0) i .r3'
  StrCmp $3 0 lanxitong_no_permissions
  ; SECURITY_ATTRIBUTES: nLength (and 4 bytes of padding), the descriptor,
  ; bInheritHandle.
  System::Call '*(i 24, i 0, p r4, i 0, i 0) p .r5'
  System::Call 'kernel32::CreateDirectoryW(w r0, p r5) i .r3'
  System::Free $5
  System::Call 'kernel32::LocalFree(p r4)'
  StrCmp $3 0 lanxitong_no_permissions
  Goto lanxitong_folder_done

  ; An existing folder is one an earlier install made when it still has the
  ; owner and permissions that install gave it: only an administrator could
  ; have made it so, and no one else could have changed it since. (On an
  ; upgrade the old version's uninstaller, run in place, leaves it holding
  ; its uninstall.exe.)
lanxitong_existing_outside:
  StrCpy $8 ""
  System::Call 'advapi32::GetNamedSecurityInfoW(w r0, i 1, i 5, p 0, p 0, p 0, p 0, *p .r6) i .r3'
  StrCmp $3 0 0 lanxitong_exists
  System::Call 'advapi32::ConvertSecurityDescriptorToStringSecurityDescriptorW(p r6, i 1, i 5, *p .r7, p 0) i .r3'
  StrCmp $3 0 lanxitong_security_read
  System::Call '*$7(&w${NSIS_MAX_STRLEN} .r8)'
  System::Call 'kernel32::LocalFree(p r7)'
lanxitong_security_read:
  System::Call 'kernel32::LocalFree(p r6)'
  ; Read back as Windows writes a descriptor in text, with or without the
  ; auto-inherited flag (AI). Wine makes its descriptors up from the Unix
  ; permissions, so there this never matches and the folder is refused.
  StrCmp $8 "${LANXITONG_FOLDER_SECURITY}" lanxitong_check_contents
  StrCmp $8 "O:BAD:P${LANXITONG_FOLDER_ACES}" lanxitong_check_contents lanxitong_exists

lanxitong_in_program_files:
  IfFileExists "$0\*.*" 0 lanxitong_folder_done  ; new: it inherits the permissions
lanxitong_check_contents:
  FindFirst $1 $2 "$0\*.*"
  lanxitong_next_entry:
    StrCmp $2 "" lanxitong_folder_empty
    StrCmp $2 "." lanxitong_skip_entry
    StrCmp $2 ".." lanxitong_skip_entry
    StrCmp $2 "@CPACK_NSIS_UNINSTALL_NAME@.exe" lanxitong_skip_entry
    FindClose $1
    Goto lanxitong_not_empty
  lanxitong_skip_entry:
    FindNext $1 $2
    Goto lanxitong_next_entry
  lanxitong_folder_empty:
  FindClose $1
  Goto lanxitong_folder_done

lanxitong_bad_path:
  StrCpy $1 "is not a valid folder name."
  Goto lanxitong_refuse
lanxitong_not_in_root:
  StrCpy $1 "is outside Program Files and not directly in a drive's root; choose a folder in Program Files or a new folder such as C:\lanxitong."
  Goto lanxitong_refuse
lanxitong_exists:
  StrCpy $1 "already exists outside Program Files, where other users may have changed it; choose a folder in Program Files or a new folder."
  Goto lanxitong_refuse
lanxitong_no_permissions:
  StrCpy $1 "could not be made with administrator-only permissions; nothing was installed."
  Goto lanxitong_refuse
lanxitong_not_empty:
  StrCpy $1 "holds files that this installer did not install; choose an empty or new folder."
lanxitong_refuse:
  StrCpy $1 "The folder $INSTDIR $1"
  IfSilent 0 lanxitong_refuse_box
  ; Standard error as the installer was given it, else the console of the
  ; program that started it (a GUI program has none of its own).
  System::Call 'kernel32::GetStdHandle(i -12) p .r2'
  StrCmp $2 0 0 +2
    StrCpy $2 -1
  StrCmp $2 -1 0 lanxitong_write
    System::Call 'kernel32::AttachConsole(i -1)'
    System::Call 'kernel32::CreateFileW(w "CONOUT$$", i 0xC0000000, i 3, p 0, i 3, i 0, p 0) p .r2'
  lanxitong_write:
  FileWrite $2 "lanxitong setup: $1$\r$\n"
  SetErrorLevel 2
  Quit
lanxitong_refuse_box:
  MessageBox MB_OK|MB_ICONSTOP $1
  SetErrorLevel 2
  Quit

lanxitong_folder_done:
SectionEnd

; CPack's uninstaller removes the installed files by name, the folder when it
; is empty and the key Software\<vendor>\<registry key>; the vendor's key is
; left, empty. It goes too unless something else lives in it.
Function un.onUninstSuccess
  DeleteRegKey /ifempty SHCTX "Software\@CPACK_PACKAGE_VENDOR@"
FunctionEnd
