$PBExportHeader$w_about.srw
$PBExportComments$About box
forward
global type w_about from w_base
end type
end forward

global type w_about from w_base
integer width = 900
integer height = 500
string title = "About"
end type
global w_about w_about

event open;string ls_text
ls_text = f_greeting("reader")
this.title = f_version()
end event
