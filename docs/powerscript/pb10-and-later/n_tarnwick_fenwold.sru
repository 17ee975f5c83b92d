$PBExportHeader$n_tarnwick_fenwold.sru
$PBExportComments$External functions of tarnwick.dll and fenwold.dll, PowerBuilder 10 and later
forward
global type n_tarnwick_fenwold from nonvisualobject
end type
end forward

global type n_tarnwick_fenwold from nonvisualobject
end type
global n_tarnwick_fenwold n_tarnwick_fenwold

type prototypes
function long ORCA_CheckInEntry (ref s_bridgesession astr_session, string as_sourcelibrary, string as_destlibrary, string as_entry, string as_type, string as_user, long al_flag) library "tarnwick.dll" alias for "ORCA_CheckInEntry;ansi"
function long ORCA_CheckOutEntry (ref s_bridgesession astr_session, string as_sourcelibrary, string as_destlibrary, string as_entry, string as_type, string as_user, long al_flag) library "tarnwick.dll" alias for "ORCA_CheckOutEntry;ansi"
function long ORCA_CompileEntryImport (ref s_bridgesession astr_session, string as_library, string as_entry, string as_type, string as_comment, string as_source, long al_sourcelength) library "tarnwick.dll" alias for "ORCA_CompileEntryImport;ansi"
function long ORCA_CompileEntryImportList (ref s_bridgesession astr_session, ref string as_libraries[], ref string as_entries[], ref string as_types[], ref string as_comments[], ref string as_sources[], ref long al_sourcelengths[], long al_count) library "tarnwick.dll" alias for "ORCA_CompileEntryImportList;ansi"
function long ORCA_CompileEntryRegenerate (ref s_bridgesession astr_session, string as_library, string as_entry, string as_type) library "tarnwick.dll" alias for "ORCA_CompileEntryRegenerate;ansi"
function long ORCA_DynamicLibraryCreate (ref s_bridgesession astr_session, string as_library, string as_resourcefile, long al_options) library "tarnwick.dll" alias for "ORCA_DynamicLibraryCreate;ansi"
function long ORCA_ExecutableCreate (ref s_bridgesession astr_session, string as_executable, string as_iconfile, string as_resourcefile, ref long al_flags[], long al_flagcount, long al_options) library "tarnwick.dll" alias for "ORCA_ExecutableCreate;ansi"
function long ORCA_LibraryCommentModify (ref s_bridgesession astr_session, string as_library, string as_comment) library "tarnwick.dll" alias for "ORCA_LibraryCommentModify;ansi"
function long ORCA_LibraryCommentRetrieve (ref s_bridgesession astr_session, string as_library, ref string as_comment, long al_commentsize) library "tarnwick.dll" alias for "ORCA_LibraryCommentRetrieve;ansi"
function long ORCA_LibraryCreate (ref s_bridgesession astr_session, string as_library, string as_comment) library "tarnwick.dll" alias for "ORCA_LibraryCreate;ansi"
function long ORCA_LibraryDelete (ref s_bridgesession astr_session, string as_library) library "tarnwick.dll" alias for "ORCA_LibraryDelete;ansi"
function long ORCA_LibraryDirectory (ref s_bridgesession astr_session, string as_library, ref string as_comment, long al_commentsize) library "tarnwick.dll" alias for "ORCA_LibraryDirectory;ansi"
function long ORCA_LibraryEntryCopy (ref s_bridgesession astr_session, string as_sourcelibrary, string as_destlibrary, string as_entry, string as_type) library "tarnwick.dll" alias for "ORCA_LibraryEntryCopy;ansi"
function long ORCA_LibraryEntryDelete (ref s_bridgesession astr_session, string as_library, string as_entry, string as_type) library "tarnwick.dll" alias for "ORCA_LibraryEntryDelete;ansi"
function long ORCA_LibraryEntryExport (ref s_bridgesession astr_session, string as_library, string as_entry, string as_type, ref string as_buffer, long al_buffersize) library "tarnwick.dll" alias for "ORCA_LibraryEntryExport;ansi"
function long ORCA_LibraryEntryInformation (ref s_bridgesession astr_session, string as_library, string as_entry, string as_type, ref s_entryinformation astr_information) library "tarnwick.dll" alias for "ORCA_LibraryEntryInformation;ansi"
function long ORCA_LibraryEntryMove (ref s_bridgesession astr_session, string as_sourcelibrary, string as_destlibrary, string as_entry, string as_type) library "tarnwick.dll" alias for "ORCA_LibraryEntryMove;ansi"
function long ORCA_ListCheckOutEntries (ref s_bridgesession astr_session, string as_library) library "tarnwick.dll" alias for "ORCA_ListCheckOutEntries;ansi"
function long ORCA_ObjectQueryHierarchy (ref s_bridgesession astr_session, string as_library, string as_entry, string as_type) library "tarnwick.dll" alias for "ORCA_ObjectQueryHierarchy;ansi"
function long ORCA_ObjectQueryReference (ref s_bridgesession astr_session, string as_library, string as_entry, string as_type) library "tarnwick.dll" alias for "ORCA_ObjectQueryReference;ansi"
function long ORCA_ReturnTheData (ref s_bridgesession astr_session, ref string as_destination) library "tarnwick.dll" alias for "ORCA_ReturnTheData;ansi"
function long ORCA_SessionClose (ref s_bridgesession astr_session) library "tarnwick.dll" alias for "ORCA_SessionClose;ansi"
function long ORCA_SessionGetError (ref s_bridgesession astr_session) library "tarnwick.dll" alias for "ORCA_SessionGetError;ansi"
function long ORCA_SessionOpen (ref s_bridgesession astr_session) library "tarnwick.dll" alias for "ORCA_SessionOpen;ansi"
function long ORCA_SessionSetCurrentAppl (ref s_bridgesession astr_session, string as_library, string as_application) library "tarnwick.dll" alias for "ORCA_SessionSetCurrentAppl;ansi"
function long ORCA_SessionSetLibraryList (ref s_bridgesession astr_session, ref string as_libraries[], long al_count) library "tarnwick.dll" alias for "ORCA_SessionSetLibraryList;ansi"
function long of_GetIdentifier (string as_script, ref long al_pos, ref long al_identend) library "fenwold.dll" alias for "of_GetIdentifier;ansi"
function long of_GetLineAt (string as_script, ref long al_pos, ref long al_linestart, ref long al_lineend) library "fenwold.dll" alias for "of_GetLineAt;ansi"
function long of_IsValidIdChar (long al_char) library "fenwold.dll" alias for "of_IsValidIdChar;ansi"
function long of_LastPos (string as_script, string as_pattern, ref long al_pos) library "fenwold.dll" alias for "of_LastPos;ansi"
function long of_GetIdentifierW (string as_script, ref long al_pos, ref long al_identend) library "fenwold.dll" alias for "of_GetIdentifierW"
function long of_GetLineAtW (string as_script, ref long al_pos, ref long al_linestart, ref long al_lineend) library "fenwold.dll" alias for "of_GetLineAtW"
function long of_IsValidIdCharW (long al_char) library "fenwold.dll" alias for "of_IsValidIdCharW"
function long of_LastPosW (string as_script, string as_pattern, ref long al_pos) library "fenwold.dll" alias for "of_LastPosW"
end prototypes

on n_tarnwick_fenwold.create
TriggerEvent( this, "constructor" )
end on

on n_tarnwick_fenwold.destroy
TriggerEvent( this, "destructor" )
end on

