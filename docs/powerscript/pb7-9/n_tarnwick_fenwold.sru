$PBExportHeader$n_tarnwick_fenwold.sru
$PBExportComments$External functions of tarnwick.dll and fenwold.dll, PowerBuilder 7 to 9
forward
global type n_tarnwick_fenwold from nonvisualobject
end type
end forward

global type n_tarnwick_fenwold from nonvisualobject
end type
global n_tarnwick_fenwold n_tarnwick_fenwold

type prototypes
function long ORCA_CheckInEntry (ref s_bridgesession astr_session, string as_sourcelibrary, string as_destlibrary, string as_entry, string as_type, string as_user, long al_flag) library "tarnwick.dll" alias for "ORCA_CheckInEntry"
function long ORCA_CheckOutEntry (ref s_bridgesession astr_session, string as_sourcelibrary, string as_destlibrary, string as_entry, string as_type, string as_user, long al_flag) library "tarnwick.dll" alias for "ORCA_CheckOutEntry"
function long ORCA_CompileEntryImport (ref s_bridgesession astr_session, string as_library, string as_entry, string as_type, string as_comment, string as_source, long al_sourcelength) library "tarnwick.dll" alias for "ORCA_CompileEntryImport"
function long ORCA_CompileEntryImportList (ref s_bridgesession astr_session, ref string as_libraries[], ref string as_entries[], ref string as_types[], ref string as_comments[], ref string as_sources[], ref long al_sourcelengths[], long al_count) library "tarnwick.dll" alias for "ORCA_CompileEntryImportList"
function long ORCA_CompileEntryRegenerate (ref s_bridgesession astr_session, string as_library, string as_entry, string as_type) library "tarnwick.dll" alias for "ORCA_CompileEntryRegenerate"
function long ORCA_DynamicLibraryCreate (ref s_bridgesession astr_session, string as_library, string as_resourcefile, long al_options) library "tarnwick.dll" alias for "ORCA_DynamicLibraryCreate"
function long ORCA_ExecutableCreate (ref s_bridgesession astr_session, string as_executable, string as_iconfile, string as_resourcefile, ref long al_flags[], long al_flagcount, long al_options) library "tarnwick.dll" alias for "ORCA_ExecutableCreate"
function long ORCA_LibraryCommentModify (ref s_bridgesession astr_session, string as_library, string as_comment) library "tarnwick.dll" alias for "ORCA_LibraryCommentModify"
function long ORCA_LibraryCommentRetrieve (ref s_bridgesession astr_session, string as_library, ref string as_comment, long al_commentsize) library "tarnwick.dll" alias for "ORCA_LibraryCommentRetrieve"
function long ORCA_LibraryCreate (ref s_bridgesession astr_session, string as_library, string as_comment) library "tarnwick.dll" alias for "ORCA_LibraryCreate"
function long ORCA_LibraryDelete (ref s_bridgesession astr_session, string as_library) library "tarnwick.dll" alias for "ORCA_LibraryDelete"
function long ORCA_LibraryDirectory (ref s_bridgesession astr_session, string as_library, ref string as_comment, long al_commentsize) library "tarnwick.dll" alias for "ORCA_LibraryDirectory"
function long ORCA_LibraryEntryCopy (ref s_bridgesession astr_session, string as_sourcelibrary, string as_destlibrary, string as_entry, string as_type) library "tarnwick.dll" alias for "ORCA_LibraryEntryCopy"
function long ORCA_LibraryEntryDelete (ref s_bridgesession astr_session, string as_library, string as_entry, string as_type) library "tarnwick.dll" alias for "ORCA_LibraryEntryDelete"
function long ORCA_LibraryEntryExport (ref s_bridgesession astr_session, string as_library, string as_entry, string as_type, ref string as_buffer, long al_buffersize) library "tarnwick.dll" alias for "ORCA_LibraryEntryExport"
function long ORCA_LibraryEntryInformation (ref s_bridgesession astr_session, string as_library, string as_entry, string as_type, ref s_entryinformation astr_information) library "tarnwick.dll" alias for "ORCA_LibraryEntryInformation"
function long ORCA_LibraryEntryMove (ref s_bridgesession astr_session, string as_sourcelibrary, string as_destlibrary, string as_entry, string as_type) library "tarnwick.dll" alias for "ORCA_LibraryEntryMove"
function long ORCA_ListCheckOutEntries (ref s_bridgesession astr_session, string as_library) library "tarnwick.dll" alias for "ORCA_ListCheckOutEntries"
function long ORCA_ObjectQueryHierarchy (ref s_bridgesession astr_session, string as_library, string as_entry, string as_type) library "tarnwick.dll" alias for "ORCA_ObjectQueryHierarchy"
function long ORCA_ObjectQueryReference (ref s_bridgesession astr_session, string as_library, string as_entry, string as_type) library "tarnwick.dll" alias for "ORCA_ObjectQueryReference"
function long ORCA_ReturnTheData (ref s_bridgesession astr_session, ref string as_destination) library "tarnwick.dll" alias for "ORCA_ReturnTheData"
function long ORCA_SessionClose (ref s_bridgesession astr_session) library "tarnwick.dll" alias for "ORCA_SessionClose"
function long ORCA_SessionGetError (ref s_bridgesession astr_session) library "tarnwick.dll" alias for "ORCA_SessionGetError"
function long ORCA_SessionOpen (ref s_bridgesession astr_session) library "tarnwick.dll" alias for "ORCA_SessionOpen"
function long ORCA_SessionSetCurrentAppl (ref s_bridgesession astr_session, string as_library, string as_application) library "tarnwick.dll" alias for "ORCA_SessionSetCurrentAppl"
function long ORCA_SessionSetLibraryList (ref s_bridgesession astr_session, ref string as_libraries[], long al_count) library "tarnwick.dll" alias for "ORCA_SessionSetLibraryList"
function long of_GetIdentifier (string as_script, ref long al_pos, ref long al_identend) library "fenwold.dll" alias for "of_GetIdentifier"
function long of_GetLineAt (string as_script, ref long al_pos, ref long al_linestart, ref long al_lineend) library "fenwold.dll" alias for "of_GetLineAt"
function long of_IsValidIdChar (long al_char) library "fenwold.dll" alias for "of_IsValidIdChar"
function long of_LastPos (string as_script, string as_pattern, ref long al_pos) library "fenwold.dll" alias for "of_LastPos"
end prototypes

on n_tarnwick_fenwold.create
TriggerEvent( this, "constructor" )
end on

on n_tarnwick_fenwold.destroy
TriggerEvent( this, "destructor" )
end on

