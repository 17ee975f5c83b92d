$PBExportHeader$n_tarnwick_selftest.sru
$PBExportComments$Checks in your PowerBuilder what the declarations rely on; of_run() returns the report
forward
global type n_tarnwick_selftest from nonvisualobject
end type
end forward

global type n_tarnwick_selftest from nonvisualobject
end type
global n_tarnwick_selftest n_tarnwick_selftest

type prototypes
// FormatMessageA reads an array of arguments as ORCA reads the arrays the
// bridge passes on: one 32-bit element each, a text's address or a number.
// One declaration per kind of array; ";ansi" as in the bridge's declarations.
function long FormatMessageTexts (long al_flags, string as_source, long al_messageid, long al_languageid, ref string as_buffer, long al_size, ref string as_arguments[]) library "kernel32.dll" alias for "FormatMessageA;ansi"
function long FormatMessageNumbers (long al_flags, string as_source, long al_messageid, long al_languageid, ref string as_buffer, long al_size, ref long al_arguments[]) library "kernel32.dll" alias for "FormatMessageA;ansi"
end prototypes

type variables
Protected:
// lastresult of the bridge's own failures, and the message of its guard.
constant long BRIDGE_FAILED = 8
constant string NO_SESSION_TEXT = "A session has not yet been established."
// FORMAT_MESSAGE_FROM_STRING + FORMAT_MESSAGE_ARGUMENT_ARRAY
constant long FORMAT_FROM_STRING_AND_ARRAY = 9216

n_tarnwick_fenwold inv_api
string is_report
long il_checks, il_failures
end variables

forward prototypes
public function string of_run ()
protected subroutine of_check (boolean ab_holds, string as_assumption, string as_seen)
protected subroutine of_checkstructuretext ()
protected subroutine of_checkstructureroom ()
protected subroutine of_checktextarrays ()
protected subroutine of_checknumberarrays ()
protected subroutine of_checkpositions ()
protected subroutine of_checkunicodepositions ()
end prototypes

public function string of_run ();// Checks, one line each, what tarnwick.dll, fenwold.dll and the session
// object rely on and PowerBuilder's documentation does not promise. No call
// reaches ORCA: no session is opened, pborc70.dll is not needed.
is_report = ""
il_checks = 0
il_failures = 0

of_checkstructuretext()
of_checkstructureroom()
of_checktextarrays()
of_checknumberarrays()
of_checkpositions()
of_checkunicodepositions()

if il_failures = 0 then
	is_report = is_report + "All " + String(il_checks) + " assumptions hold."
else
	is_report = is_report + String(il_failures) + " of " + String(il_checks) + " assumptions fail: see section 2 of the reference, What only your PowerBuilder can confirm."
end if
return is_report
end function

protected subroutine of_check (boolean ab_holds, string as_assumption, string as_seen);// Adds one line to the report: OK or FAILED, the assumption, what was seen.
il_checks = il_checks + 1
if ab_holds then
	is_report = is_report + "OK      " + as_assumption + "~r~n"
else
	il_failures = il_failures + 1
	is_report = is_report + "FAILED  " + as_assumption + "; seen: " + as_seen + "~r~n"
end if
end subroutine

protected subroutine of_checkstructuretext ();// The bridge's guard writes its message through errortext, a string member of the record passed by REF.
s_bridgesession lstr_session

lstr_session.errortext = Space(255)
lstr_session.errortextsize = 255
lstr_session.sessionhandle = 0
lstr_session.lastresult = -1
lstr_session.librarymodule = 0
lstr_session.collection = 0
// No session is open: the guard refuses and calls nothing in ORCA.
inv_api.ORCA_SessionClose(lstr_session)
of_check(lstr_session.errortext = NO_SESSION_TEXT and lstr_session.lastresult = BRIDGE_FAILED, &
	"1 Text a DLL writes through a string member of a structure passed by REF comes back, converted from ANSI by ;ansi (s_bridgesession.errortext)", &
	"errortext ~"" + lstr_session.errortext + "~", lastresult " + String(lstr_session.lastresult))
end subroutine

protected subroutine of_checkstructureroom ();// A DLL may write as many bytes as the member's ANSI form holds, and its NUL where the terminator is.
s_bridgesession lstr_session

// 39 characters; the bridge writes the 39 of its message and the NUL behind.
lstr_session.errortext = Space(LenA(NO_SESSION_TEXT))
lstr_session.errortextsize = LenA(NO_SESSION_TEXT) + 1
lstr_session.sessionhandle = 0
lstr_session.collection = 0
inv_api.ORCA_SessionClose(lstr_session)
of_check(lstr_session.errortext = NO_SESSION_TEXT, &
	"2 A DLL may fill as many bytes of a string member as its ANSI form holds and write the NUL behind them (ORCA fills errortextsize bytes)", &
	"errortext ~"" + lstr_session.errortext + "~"")
end subroutine

protected subroutine of_checktextarrays ();// ";ansi" converts each element of a string array passed REF, which reaches a DLL as one text address per element.
string ls_buffer, ls_texts[]

ls_texts[1] = "ab"
ls_texts[2] = "cd"
ls_buffer = Space(63)
FormatMessageTexts(FORMAT_FROM_STRING_AND_ARRAY, "%1|%2", 0, 0, ls_buffer, 63, ls_texts)
of_check(ls_buffer = "ab|cd", &
	"3 ;ansi converts every element of a string array passed REF, and the DLL receives one text address per element (the library lists and import arrays)", &
	"~"" + ls_buffer + "~" instead of ~"ab|cd~"")
end subroutine

protected subroutine of_checknumberarrays ();// A long array passed REF reaches a DLL as one 32-bit number per element.
string ls_buffer
long ll_numbers[]

ll_numbers[1] = 7
ll_numbers[2] = -12
ls_buffer = Space(63)
FormatMessageNumbers(FORMAT_FROM_STRING_AND_ARRAY, "%1!d!|%2!d!", 0, 0, ls_buffer, 63, ll_numbers)
of_check(ls_buffer = "7|-12", &
	"4 A long array passed REF reaches a DLL as one 32-bit number per element (build flags, source lengths)", &
	"~"" + ls_buffer + "~" instead of ~"7|-12~"")
end subroutine

protected subroutine of_checkpositions ();// fenwold reads a position through REF long and writes three back.
long ll_pos, ll_start, ll_end

// "ab", CR LF, "cd": position 5 is the c, on the line from 5 to 6.
ll_pos = 5
ll_start = -1
ll_end = -1
inv_api.of_GetLineAt("ab~r~ncd", ll_pos, ll_start, ll_end)
of_check(ll_start = 5 and ll_end = 6 and ll_pos = 4, &
	"5 fenwold's positions go in and come back through REF long (of_GetLineAt)", &
	"start " + String(ll_start) + ", end " + String(ll_end) + ", position " + String(ll_pos) + " instead of 5, 6, 4")
end subroutine

protected subroutine of_checkunicodepositions ();// fenwold's W functions read PowerBuilder's own UTF-16 strings and count positions as Pos and Len do.
string ls_text
long ll_pos, ll_end, ll_length

// Two Chinese characters, a space, then the identifier ab_1 at 4 to 7.
ls_text = Char(20013) + Char(25991) + " ab_1"
ll_pos = 1
ll_end = 0
ll_length = inv_api.of_GetIdentifierW(ls_text, ll_pos, ll_end)
of_check(ll_length = 4 and ll_pos = Pos(ls_text, "ab_1") and ll_end = Len(ls_text), &
	"6 fenwold's W functions take PowerBuilder's own UTF-16 string and count positions as Pos and Len do (of_GetIdentifierW)", &
	"length " + String(ll_length) + " from " + String(ll_pos) + " to " + String(ll_end) + " instead of 4 from 4 to 7")
end subroutine

on n_tarnwick_selftest.create
TriggerEvent( this, "constructor" )
end on

on n_tarnwick_selftest.destroy
TriggerEvent( this, "destructor" )
end on

event constructor;inv_api = create n_tarnwick_fenwold
end event

event destructor;destroy inv_api
end event

