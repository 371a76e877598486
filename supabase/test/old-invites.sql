-- Codes as a deployment may hold them from before script 10, planted once the other checks
-- are done, for the round that applies the scripts again (checked by after-rerun.sql).
\set ON_ERROR_STOP 1
alter table public.campaigns drop constraint campaigns_invite_form;
alter table public.campaigns disable trigger campaigns_invite;
insert into public.campaigns (name, gm) select 'Ancienne', id from auth.users where email = 'outsider@example.test';
update public.campaigns set invite = 'Q2W3ER' where name = 'Ancienne';
update public.campaigns set invite = 'not a code' where name = 'Autre';
