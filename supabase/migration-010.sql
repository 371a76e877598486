-- Tessarine Box, server script 10: invitation codes in one form. A code is 6 characters
-- of the alphabet without i, l, o, 0 and 1, kept in lower case. A game master's new code
-- is lowered and checked; one that another campaign holds is refused like any write the
-- row rules refuse, so that the answer tells nothing about other campaigns. New campaigns
-- get their codes from the server only (script 1). Needs script 1. Safe to run again.

-- Codes written before this script: lowered when that makes a code (no other campaign can
-- hold its lower-case form, the unique index of script 1 ignoring case), else replaced.
update public.campaigns set invite = lower(invite)
where invite <> lower(invite) and lower(invite) ~ '^[abcdefghjkmnpqrstuvwxyz23456789]{6}$';
update public.campaigns set invite = private.new_invite_code()
where invite !~ '^[abcdefghjkmnpqrstuvwxyz23456789]{6}$';

do $$
begin
  if not exists (select 1 from pg_constraint
                 where conname = 'campaigns_invite_form' and conrelid = 'public.campaigns'::regclass) then
    alter table public.campaigns add constraint campaigns_invite_form
      check (invite ~ '^[abcdefghjkmnpqrstuvwxyz23456789]{6}$');
  end if;
end $$;

-- Security definer: the check must see the campaigns the game master cannot read.
create or replace function private.campaign_invite() returns trigger
language plpgsql security definer set search_path = '' as $$
begin
  NEW.invite := lower(NEW.invite);
  if exists (select 1 from public.campaigns c where c.id <> NEW.id and lower(c.invite) = NEW.invite) then
    raise exception 'new row violates row-level security policy for table "campaigns"' using errcode = '42501';
  end if;
  return NEW;
end $$;
revoke execute on function private.campaign_invite() from public, anon, authenticated;

drop trigger if exists campaigns_invite on public.campaigns;
create trigger campaigns_invite before update of invite on public.campaigns
  for each row execute function private.campaign_invite();
